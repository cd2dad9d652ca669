// Account releases: for account-gated games the platform tells each signed-in account its current
// release (the release details) and serves the files only at account download addresses that
// need the session token.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "desktop/host.hpp"
#include "platform/release_manifest.hpp"

namespace platform {

enum class BuildChannel { full, preview };

// A command argument: "full", "preview", {"full": null}, {"preview": null}, or null for full.
// The error is the reader's reason, which the caller puts into its argument error.
core::Result<BuildChannel> read_build_channel(const core::Json& value);

// "{base}/account/api/downloads/{product}{/preview}", or "Invalid product for the release
// lookup." for a product id that breaks the product-id rule. `base` is taken as given, less any
// trailing slashes.
core::Result<std::string> account_release_url(std::string_view base, std::string_view product_id, BuildChannel channel);
// "{base}/account/launcher/download/{product}{/preview}/{platform key}", or "Invalid product or
// platform for the download.".
core::Result<std::string> account_download_url(std::string_view base, std::string_view product_id,
                                               std::string_view platform_key, BuildChannel channel);

// 1 to 32 ASCII letters, digits, "-" or "_".
bool valid_platform_key(std::string_view key);
// The artifact key of the page's records for one of the four platform keys it knows.
std::optional<std::string_view> artifact_key_for(std::string_view platform_key);

struct AccountFile {
  std::string platform;  // as sent
  std::string name;      // as sent
  std::string sha256;    // 64 lower-case hexadecimal digits
  std::string installer;  // the package kind, as sent; the install pipeline checks it
  std::optional<std::uint64_t> size;
};

struct AccountRelease {
  std::string version;  // trimmed, 1 to 64 bytes
  std::vector<AccountFile> files;  // at least one, in the answer's order
};

// None for an element that breaks a rule: the answer's other files still stand.
std::optional<AccountFile> parse_account_file(const core::Json& value);
// None for anything but a release with a version and at least one valid file.
std::optional<AccountRelease> parse_account_release(std::string_view body);

// The release details request for the signed-in account: none when nobody is signed in, when the
// platform answers 401, 403 or 404, or when its answer holds no valid release.
core::Result<std::optional<AccountRelease>> request_account_release(const desktop::Host& app,
                                                                    std::string_view product_id, BuildChannel channel);

// The `account_release` command: the account's release as the page's release record, whose
// artifacts point at the account downloads; none when there is no release for this account.
core::Result<std::optional<ManifestProduct>> fetch_account_release(const desktop::Host& app,
                                                                   std::string_view commercial_id,
                                                                   BuildChannel channel);

}  // namespace platform
