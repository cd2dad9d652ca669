// The release details request and the `account_release` command built on it.
#include <chrono>

#include "core/http/client.hpp"
#include "platform/account_release.hpp"
#include "platform/platform_address.hpp"
#include "platform/session_store.hpp"

namespace platform {

namespace {

constexpr std::chrono::seconds release_details_time_limit{20};
// Far beyond any real release (a version and a few files), so that a broken or hostile answer
// cannot fill the launcher's memory.
constexpr std::size_t max_release_details = 16 << 20;

// Failure text for any status outside 2xx that is not one of the three read as no release: a 500
// gives "…returned 500 " plus the reason phrase and a full stop.
std::string platform_returned(long status) {
  return "The Rozavudi platform returned " + std::to_string(status) + " " +
         std::string(core::http::reason_phrase(status)) + ".";
}

}  // namespace

// The session is read before anything else, so a signed-out player costs no request and gets an
// empty optional, not a failure. Transport, status and body problems are failures. A 2xx body goes
// to parse_account_release, whose result is returned as it stands.
core::Result<std::optional<AccountRelease>> request_account_release(const desktop::Host& app,
                                                                    std::string_view product_id, BuildChannel channel) {
  const auto stored = TRY(read_session(app));
  if (!stored) return std::optional<AccountRelease>();
  const std::string address = TRY(account_release_url(platform_base(), product_id, channel));

  // Redirects are not followed, so the bearer token goes only to the address built from
  // platform_base(). A 3xx answer then fails at the 2xx check below.
  auto client = core::http::Client::create({.time_limit = release_details_time_limit, .follow_redirects = false});
  if (!client) return core::fail("Could not build the release client: " + client.error().text);
  auto answer = client->fetch({.address = address, .bearer_token = stored->token}, max_release_details);
  if (!answer) return core::fail("Could not reach the Rozavudi platform: " + answer.error().text);

  const long status = answer->head.status;
  // These three read as nothing to offer this account. Unlike platform_entitlements, a 401 here
  // leaves the stored session in place.
  if (status == 401 || status == 403 || status == 404) return std::optional<AccountRelease>();
  if (status < 200 || status > 299) return core::fail(platform_returned(status));
  const auto body = std::move(*answer).whole_body();
  if (!body) return core::fail("Could not read the release details: " + body.error().text);
  return parse_account_release(*body);
}

// An empty optional from the request passes through as empty. Otherwise each file whose platform
// has an artifact key becomes one artifact, and the release version serves as both version and
// tag.
core::Result<std::optional<ManifestProduct>> fetch_account_release(const desktop::Host& app,
                                                                   std::string_view commercial_id,
                                                                   BuildChannel channel) {
  const auto release = TRY(request_account_release(app, commercial_id, channel));
  if (!release) return std::optional<ManifestProduct>();

  ManifestProduct product{.name = std::string(commercial_id), .version = release->version, .tag = release->version};
  const std::string base = platform_base();
  for (const AccountFile& file : release->files) {
    const auto key = artifact_key_for(file.platform);
    if (!key) continue;
    // A download address that cannot be built fails the whole product, not just this file.
    const std::string url = TRY(account_download_url(base, commercial_id, file.platform, channel));
    // Of two files for one key, the later in the answer wins.
    product.artifacts.insert_or_assign(std::string(*key),
                                       ManifestArtifact{file.name, file.installer, url, file.size, file.sha256});
  }
  return std::optional<ManifestProduct>(std::move(product));
}

}  // namespace platform
