// The release records that the page knows from the release manifest, as far as an account
// release fills them. Stands in for the release manifest's own header until that lands; then
// this file goes and account_release.hpp includes that header instead.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/json/json.hpp"

struct ManifestArtifact {
  std::string name;
  std::string kind;
  std::string url;
  std::optional<std::uint64_t> size;
  std::optional<std::string> sha256;
};

struct ManifestProduct {
  std::string name;
  std::string version;
  std::string tag;
  std::optional<std::string> published_at;
  std::optional<std::string> notes_url;
  std::map<std::string, ManifestArtifact> artifacts;  // by artifact key
};

inline Json to_json(const ManifestArtifact& artifact) {
  return Json{{"name", artifact.name},
              {"kind", artifact.kind},
              {"url", artifact.url},
              {"size", json_or_null(artifact.size)},
              {"sha256", json_or_null(artifact.sha256)}};
}

inline Json to_json(const ManifestProduct& product) {
  Json artifacts = Json::object();
  for (const auto& [key, artifact] : product.artifacts) artifacts[key] = to_json(artifact);
  return Json{{"name", product.name},
              {"version", product.version},
              {"tag", product.tag},
              {"publishedAt", json_or_null(product.published_at)},
              {"notesUrl", json_or_null(product.notes_url)},
              {"artifacts", std::move(artifacts)}};
}
