// Long Reign's desktop app as the platform publishes it: its files on the platform host and their
// digests in a release manifest signed with a key made for the test (the launcher under test is a
// copy trusting that key, TestKeyedLauncher).
#pragma once

#include <string>

#include "build_config.hpp"
#include "core/json/json.hpp"
#include "digest.hpp"
#include "platform/manifest_test_key.hpp"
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
  const std::string manifest = core::to_json_text(core::Json{{"schema", 2},
                                                             {"channel", "stable"},
                                                             {"generatedAt", "2026-12-01T10:00:00Z"},
                                                             {"products",
                                                              {{"vadu-zodid-desktop",
                                                                {{"name", "Long Reign desktop app"},
                                                                 {"version", version},
                                                                 {"tag", "v" + version},
                                                                 {"publishedAt", "2026-12-01T09:00:00Z"},
                                                                 {"artifacts", artifacts}}}}}});
  platform.route(long_reign_host, "/download/launcher/manifest.json", standin::Reply::json(200, manifest));
  platform.route(long_reign_host, "/download/launcher/manifest.json.sig",
                 standin::Reply::text(200, key.sign_base64(manifest)));
}
