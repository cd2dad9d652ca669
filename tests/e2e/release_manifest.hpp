// The signed release manifest as the platform publishes it: built from its releases, signed with a
// key made for the test (the launcher under test is a copy trusting that key, TestKeyedLauncher)
// and served with its signature on the platform host.
//
//   const std::string manifest = release_manifest(
//       {{"qhr", manifest_release("Rarod Aruruz", "2.11.0", {{"linux-x64", appimage_artifact(name, url)}})}});
//   publish_release_manifest(platform, key, manifest);
#pragma once

#include <string>

#include "build_config.hpp"
#include "core/json/json.hpp"
#include "platform/manifest_test_key.hpp"
#include "support/standin/standin_server.hpp"

inline const std::string release_manifest_path = "/download/launcher/manifest.json";

// An AppImage of a client's size at `url`, whose digest is `digest` written 64 times.
inline core::Json appimage_artifact(const std::string& name, const std::string& url, char digest = 'a') {
  return core::Json{
      {"name", name}, {"kind", "appimage"}, {"url", url}, {"size", 285710840}, {"sha256", std::string(64, digest)}};
}

// One release: `artifacts` maps an artifact key to its entry; `fields` adds the optional ones
// (`publishedAt`, `notesUrl`).
inline core::Json manifest_release(const std::string& name, const std::string& version, const core::Json& artifacts,
                                   const core::Json& fields = core::Json::object()) {
  core::Json release{{"name", name}, {"version", version}, {"tag", "v" + version}};
  release.update(fields);
  release["artifacts"] = artifacts;
  return release;
}

// The manifest's text: `products` and `previews` map a product id to its release.
inline std::string release_manifest(const core::Json& products, const core::Json& previews = core::Json::object()) {
  core::Json manifest{
      {"schema", 1}, {"channel", "stable"}, {"generatedAt", "2026-11-12T06:00:00Z"}, {"products", products}};
  if (!previews.empty()) manifest["previews"] = previews;
  return core::to_json_text(manifest);
}

// Serves `manifest` and its signature by `key`.
inline void publish_release_manifest(standin::Server& platform, const ManifestTestKey& key,
                                     const std::string& manifest) {
  const std::string host(build_config::platform_host);
  platform.route(host, release_manifest_path, standin::Reply::json(200, manifest));
  platform.route(host, release_manifest_path + ".sig", standin::Reply::text(200, key.sign_base64(manifest)));
}
