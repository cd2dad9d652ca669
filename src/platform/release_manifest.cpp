/*
 * Downloads the release manifest and its detached signature, verifies the signature over the exact
 * manifest bytes, and only then parses them into ReleaseManifest records. fetch_document serves
 * both downloads with one client, and DocumentPhrases tells them apart in errors. The read_*
 * functions fill records through RecordReader with a fixed key list, and products and previews
 * share the same product reader. The to_json overloads write the records back, with json_map for
 * the keyed maps.
 */
#include "platform/release_manifest.hpp"

#include <chrono>

#include "build_config.hpp"
#include "core/http/client.hpp"
#include "core/json/record_reader.hpp"
#include "core/text.hpp"
#include "platform/manifest_signature.hpp"
#include "platform/platform_address.hpp"

namespace platform {

namespace {

// Both documents are held whole; a hostile or broken server must not be able to fill memory.
// Real manifests are a few KiB.
constexpr std::size_t document_cap = 16 * 1024 * 1024;

// Three error prefixes, one for each step that can fail, so a single fetch routine can say which
// document failed and where.
struct DocumentPhrases {
  std::string_view reach;
  std::string_view returned;
  std::string_view read;
};

constexpr DocumentPhrases manifest_phrases{"Could not reach the release manifest: ", "Release manifest returned ",
                                           "Could not read the release manifest: "};
constexpr DocumentPhrases signature_phrases{"Could not reach the manifest signature: ", "Manifest signature returned ",
                                            "Could not read the manifest signature: "};

core::Result<std::string> fetch_document(core::http::Client& client, const std::string& address,
                                         const DocumentPhrases& phrases) {
  // Only the address is set on the request; the body read is bounded by document_cap.
  auto fetched = client.fetch({.address = address}, document_cap);
  if (!fetched) return core::fail(std::string(phrases.reach) + fetched.error().text);
  const core::http::ResponseHead& head = fetched->head;
  // Below 400 the body goes on: the signature check refuses whatever was not signed.
  if (head.status >= 400 && head.status <= 599)
    return core::fail(std::string(phrases.returned) + core::http::status_error_text(head));
  // whole_body consumes the fetched response, which is why it is moved from.
  auto body = std::move(*fetched).whole_body();
  if (!body) return core::fail(std::string(phrases.read) + body.error().text);
  return std::move(*body);
}

template <class Record>
core::Json json_map(const std::map<std::string, Record>& entries) {
  core::Json object = core::Json::object();
  auto& members = object.get_ref<core::Json::object_t&>();
  members.reserve(entries.size());
  for (const auto& [key, record] : entries) core::append_new_key(members, key, to_json(record));
  return object;
}

}  // namespace

core::Result<ManifestArtifact> read_manifest_artifact(const core::JsonNode& node) {
  // The list names the keys this record knows. The required and optional reads each record into
  // `r`, and only finish gives the outcome, the filled artifact or the error.
  core::RecordReader r(node, "ManifestArtifact", {"name", "kind", "url", "size", "sha256"});
  ManifestArtifact artifact;
  r.required("name", artifact.name);
  r.required("kind", artifact.kind);
  r.required("url", artifact.url);
  r.optional("size", artifact.size);
  r.optional("sha256", artifact.sha256);
  return r.finish(std::move(artifact));
}

namespace {

core::Result<ManifestProduct> read_manifest_product(const core::JsonNode& node) {
  core::RecordReader r(node, "ManifestProduct", {"name", "version", "tag", "publishedAt", "notesUrl", "artifacts"});
  ManifestProduct product;
  r.required("name", product.name);
  r.required("version", product.version);
  r.required("tag", product.tag);
  r.optional("publishedAt", product.published_at);
  r.optional("notesUrl", product.notes_url);
  // "artifacts" is an object whose values are each read as a ManifestArtifact through map_of.
  r.required("artifacts", product.artifacts, core::map_of(read_manifest_artifact));
  return r.finish(std::move(product));
}

}  // namespace

core::Result<ReleaseManifest> read_release_manifest(const core::JsonNode& node) {
  core::RecordReader r(node, "ReleaseManifest", {"schema", "channel", "generatedAt", "products", "previews"});
  ReleaseManifest manifest;
  r.required("schema", manifest.schema);
  r.required("channel", manifest.channel);
  r.required("generatedAt", manifest.generated_at);
  r.required("products", manifest.products, core::map_of(read_manifest_product));
  // Unlike products, previews may be absent; they then stay an empty map.
  r.defaulted("previews", manifest.previews, core::map_of(read_manifest_product));
  return r.finish(std::move(manifest));
}

core::Json to_json(const ManifestArtifact& artifact) {
  return core::Json{{"name", artifact.name},
                    {"kind", artifact.kind},
                    {"url", artifact.url},
                    {"size", core::json_or_null(artifact.size)},
                    {"sha256", core::json_or_null(artifact.sha256)}};
}

core::Json to_json(const ManifestProduct& product) {
  return core::Json{{"name", product.name},
                    {"version", product.version},
                    {"tag", product.tag},
                    {"publishedAt", core::json_or_null(product.published_at)},
                    {"notesUrl", core::json_or_null(product.notes_url)},
                    {"artifacts", json_map(product.artifacts)}};
}

core::Json to_json(const ReleaseManifest& manifest) {
  return core::Json{{"schema", manifest.schema},
                    {"channel", manifest.channel},
                    {"generatedAt", manifest.generated_at},
                    {"products", json_map(manifest.products)},
                    {"previews", json_map(manifest.previews)}};
}

core::Result<ReleaseManifest> load_release_manifest() {
  return load_release_manifest(build_config::manifest_public_key);
}

core::Result<ReleaseManifest> load_release_manifest(std::string_view public_key_base64) {
  // Redirects are followed for both documents; each fetch has 20 seconds.
  auto client = core::http::Client::create({.time_limit = std::chrono::seconds(20), .follow_redirects = true});
  if (!client) return core::fail("Could not build the release client: " + client.error().text);
  // TRY returns on failure, so the signature is only requested once the manifest has arrived.
  const std::string manifest = TRY(fetch_document(*client, release_manifest_url(), manifest_phrases));
  const std::string signature_bytes = TRY(fetch_document(*client, manifest_signature_url(), signature_phrases));
  // The signature bytes are made text with lossy_utf8, and the manifest is passed unchanged.
  // Verification comes before any parsing, so unsigned content never reaches the JSON reader.
  TRY_VOID(verify_manifest_signature(manifest, core::lossy_utf8(signature_bytes), public_key_base64));
  // The same string that was verified is parsed, so the record matches the signed bytes.
  auto read = core::read_record_text(manifest, read_release_manifest);
  if (!read) return core::fail("Release manifest is malformed: " + read.error());
  return std::move(*read);
}

}  // namespace platform
