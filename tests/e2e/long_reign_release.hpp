// Long Reign's desktop app as the platform publishes it: its files on the platform host and their
// digests in a release manifest signed with a key made for the test (the launcher under test is a
// copy trusting that key, TestKeyedLauncher).
#pragma once

#include <string>

#include "build_config.hpp"
#include "core/json/json.hpp"
#include "digest.hpp"
#include "platform/manifest_test_key.hpp"
#include "release_manifest.hpp"
#include "support/standin/standin_server.hpp"

inline const std::string long_reign_host(build_config::platform_host);

// Where the stand-in serves a file of the release.
inline std::string long_reign_path(const std::string& file) { return "/download/long-reign/" + file; }

// The manifest's entry for `file` holding `bytes`.
inline core::Json long_reign_artifact(const std::string& file, const std::string& kind, const std::string& bytes) {
  return core::Json{{"name", file},
                    {"kind", kind},
                    {"url", "https://" + long_reign_host + long_reign_path(file)},
                    {"size", bytes.size()},
                    {"sha256", sha256_hex(bytes)}};
}

// Publishes `version` with `artifacts` (artifact key to entry) in the signed release manifest.
inline void publish_long_reign(standin::Server& platform, const ManifestTestKey& key, const std::string& version,
                               const core::Json& artifacts) {
  publish_release_manifest(
      platform, key,
      release_manifest({{"vadu-zodid-desktop", manifest_release("Long Reign desktop app", version, artifacts,
                                                                {{"publishedAt", "2026-12-01T09:00:00Z"}})}}));
}
