// The signed release manifest: which build of each downloadable game is current. Its records
// also carry the release of an account-gated game, so they are read and written here for both.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/json/json_tree.hpp"
#include "core/result.hpp"

namespace platform {

struct ManifestArtifact {
  std::string name;
  std::string kind;  // not checked here: the install pipeline decides what it accepts
  std::string url;   // not checked here either
  std::optional<std::uint64_t> size;
  std::optional<std::string> sha256;
};

struct ManifestProduct {
  std::string name;
  std::string version;
  std::string tag;
  std::optional<std::string> published_at;
  std::optional<std::string> notes_url;
  std::map<std::string, ManifestArtifact> artifacts;
};

struct ReleaseManifest {
  std::uint32_t schema = 0;
  std::string channel;
  std::string generated_at;
  std::map<std::string, ManifestProduct> products;
  std::map<std::string, ManifestProduct> previews;  // empty when the document has none
};

// The launcher's record rules: unknown keys skipped, duplicates and missing required fields
// refused, null only for optional fields, the array form accepted.
core::Result<ManifestArtifact> read_manifest_artifact(const core::JsonNode& node);
core::Result<ReleaseManifest> read_release_manifest(const core::JsonNode& node);

// Objects in writer order with camelCase keys; an absent optional field is written as null.
core::Json to_json(const ManifestArtifact& artifact);
core::Json to_json(const ManifestProduct& product);
core::Json to_json(const ReleaseManifest& manifest);

// The body of `get_release_manifest`: fetches the manifest and its signature with one client,
// verifies the signature over the exact bytes received with the built-in key, then reads it.
core::Result<ReleaseManifest> load_release_manifest();
// The same with the public key (standard Base64) given: the publisher's key in the product.
core::Result<ReleaseManifest> load_release_manifest(std::string_view public_key_base64);

}  // namespace platform
