// The install_release arguments of Tower Field's AppImage, published at a path on the download
// host: the game that the download cases stage in the temporary folder.
#pragma once

#include <string>

#include "build_config.hpp"
#include "core/json/json.hpp"
#include "digest.hpp"
#include "support/standin/standin_server.hpp"

inline core::Json tower_field_appimage_install(const std::string& path, const std::string& bytes) {
  return core::Json{{"productId", "tower-field"},
                    {"version", "1.0.0"},
                    {"url", standin::Server::url(std::string(build_config::object_storage_host), path)},
                    {"sha256", sha256_hex(bytes)},
                    {"fileName", "TowerField.AppImage"},
                    {"kind", "appimage"}};
}
