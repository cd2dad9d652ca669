/*
 * Builds the platform's account release and download addresses and reads its release answers.
 * read_build_channel turns a command argument into a channel. Both address builders validate their
 * input before joining the base, the path, the channel suffix and, for downloads, the platform
 * key. parse_account_release checks the version and the files array, keeping each file that
 * parse_account_file accepts. Every string field is looked up through string_member.
 */
#include "platform/account_release.hpp"

#include <algorithm>

#include "core/json/json_tree.hpp"
#include "core/text.hpp"

namespace platform {

namespace {

// Shared tail of both error texts, so each names the accepted channels.
constexpr const char* expected_channels = "expected `full` or `preview`";
constexpr std::size_t max_version_bytes = 64;
constexpr std::size_t max_platform_key = 32;

// Exact, case-sensitive match: "Full" is no channel.
std::optional<BuildChannel> channel_named(std::string_view name) {
  if (name == "full") return BuildChannel::full;
  if (name == "preview") return BuildChannel::preview;
  return std::nullopt;
}

std::string unknown_variant(std::string_view name) {
  return "unknown variant `" + std::string(name) + "`, " + expected_channels;
}

std::string invalid_type(const core::Json& value) {
  return std::string("invalid type: ") + value.type_name() + ", " + expected_channels;
}

// Full adds nothing to the path, so full and preview addresses differ only by "/preview".
std::string_view channel_path(BuildChannel channel) { return channel == BuildChannel::preview ? "/preview" : ""; }

std::string_view without_trailing_slashes(std::string_view base) {
  while (base.ends_with('/')) base.remove_suffix(1);
  return base;
}

// Lower case only; the digest is lowered before this test.
bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Returns a pointer into the object, valid while it lives; a missing key and a non-string value
// both give null, so a number where a string belongs counts as missing.
const std::string* string_member(const core::Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return nullptr;
  return found->get_ptr<const std::string*>();
}

}  // namespace

core::Result<BuildChannel> read_build_channel(const core::Json& value) {
  if (value.is_null()) return BuildChannel::full;
  if (value.is_string()) {
    const auto& name = value.get_ref<const std::string&>();
    if (const auto channel = channel_named(name)) return *channel;
    return core::fail(unknown_variant(name));
  }
  // The object form needs one member whose key is a channel and whose value is null: {"preview":
  // null} gives preview, {"preview": 1} an invalid-type error, and two members fall to the error
  // below.
  if (value.is_object() && value.size() == 1) {
    const auto only = value.begin();
    const auto channel = channel_named(only.key());
    if (!channel) return core::fail(unknown_variant(only.key()));
    if (!only.value().is_null()) return core::fail(invalid_type(only.value()));
    return *channel;
  }
  return core::fail(invalid_type(value));
}

core::Result<std::string> account_release_url(std::string_view base, std::string_view product_id,
                                              BuildChannel channel) {
  // The id is checked before building, so one that breaks the rule never reaches the address.
  if (!core::is_valid_product_id(product_id)) return core::fail("Invalid product for the release lookup.");
  std::string url(without_trailing_slashes(base));
  url += "/account/api/downloads/";
  url += product_id;
  url += channel_path(channel);
  return url;
}

core::Result<std::string> account_download_url(std::string_view base, std::string_view product_id,
                                               std::string_view platform_key, BuildChannel channel) {
  if (!core::is_valid_product_id(product_id) || !valid_platform_key(platform_key))
    return core::fail("Invalid product or platform for the download.");
  std::string url(without_trailing_slashes(base));
  url += "/account/launcher/download/";
  url += product_id;
  url += channel_path(channel);
  url += "/";
  url += platform_key;
  return url;
}

bool valid_platform_key(std::string_view key) {
  return !key.empty() && key.size() <= max_platform_key &&
         std::ranges::all_of(key, [](char c) { return core::is_ascii_alnum(c) || c == '-' || c == '_'; });
}

std::optional<std::string_view> artifact_key_for(std::string_view platform_key) {
  // Any other key gives none; the macOS universal key maps to the arm64 artifact.
  if (platform_key == "linux-x86_64") return "linux-x64";
  if (platform_key == "windows-x86_64") return "windows-x64";
  if (platform_key == "macos-universal") return "macos-arm64";
  if (platform_key == "linux-x86_64-deb") return "linux-deb";
  return std::nullopt;
}

std::optional<AccountFile> parse_account_file(const core::Json& value) {
  if (!value.is_object()) return std::nullopt;
  const std::string* platform = string_member(value, "platform");
  const std::string* name = string_member(value, "name");
  const std::string* sha256 = string_member(value, "sha256");
  const std::string* installer = string_member(value, "installer");
  // All four strings are required; a missing or non-string one drops this file only.
  if (!platform || !name || !sha256 || !installer) return std::nullopt;
  if (!valid_platform_key(*platform)) return std::nullopt;
  // Surrounding space is trimmed and letters lowered first, so 64 upper-case hex digits with
  // spaces around pass and are stored lower-case.
  const std::string digest = core::to_lower_ascii(core::trim_unicode(*sha256));
  if (digest.size() != 64 || !std::ranges::all_of(digest, is_hex_digit)) return std::nullopt;

  AccountFile file{*platform, *name, digest, *installer, std::nullopt};
  // Only a whole number written as one: -1, 1.5, 1e3 or "12" leave the size unknown. "-0" is 0,
  // though a DOM from nlohmann's own parser holds it as a signed integer.
  if (const auto size = value.find("size");
      size != value.end() && size->is_number_integer() && (size->is_number_unsigned() || size->get<std::int64_t>() == 0))
    file.size = size->get<std::uint64_t>();
  return file;
}

std::optional<AccountRelease> parse_account_release(std::string_view body) {
  // Unparseable text or a top level that is not an object gives none.
  const auto document = core::parse_json(body);
  if (!document || !document->is_object()) return std::nullopt;
  const std::string* version = string_member(*document, "version");
  if (!version) return std::nullopt;
  const std::string_view trimmed = core::trim_unicode(*version);
  // The version is judged after trimming: empty or over 64 bytes rejects the whole release.
  if (trimmed.empty() || trimmed.size() > max_version_bytes) return std::nullopt;
  const auto files = document->find("files");
  if (files == document->end() || !files->is_array()) return std::nullopt;

  AccountRelease release{std::string(trimmed), {}};
  for (const core::Json& element : *files) {
    // Invalid elements are skipped; valid ones keep their order.
    if (auto file = parse_account_file(element)) release.files.push_back(std::move(*file));
  }
  // A files array with no valid element counts as no release.
  if (release.files.empty()) return std::nullopt;
  return release;
}

}  // namespace platform
