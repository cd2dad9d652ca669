/*
 * Carries out the self-update steps for one configured Updater. create reads the public key and
 * the launcher's own version and requires at least one update address. check asks the addresses in
 * order and turns the first usable manifest into an Update, and download writes that Update's
 * package into a temporary folder. install verifies the package's minisign signature against its
 * prehash before replacing the executable. configured_updater builds an Updater from the
 * configuration kept in the host's state, and update_to_json shapes an Update for the page.
 */
#include "desktop/plugins/updater/updater.hpp"

#include "core/base64.hpp"
#include "core/http/client.hpp"
#include "core/url.hpp"
#include "desktop/plugins/updater/executable_replace.hpp"

namespace desktop {

namespace {

// Only transport and status failures of a check get this prefix; manifest, size and
// package-address failures carry their own sentences.
std::unexpected<std::string> check_failed(const std::string& why) {
  return core::fail("Could not check for a launcher update: " + why);
}

}  // namespace

core::Result<Updater> Updater::create(UpdaterConfig config, core::TargetSystem system) {
  const MinisignPublicKey key = TRY(read_minisign_public_key(config.settings.public_key));
  auto current = parse_update_version(config.current_version);
  if (!current) return core::fail("The launcher's own version is not a semantic version.");
  if (config.settings.endpoints.empty()) return core::fail("The self-updater has no update address.");
  return Updater(std::move(config), key, std::move(*current), system);
}

core::Result<std::optional<Update>> Updater::check() const {
  // outcome starts as a success with no update, and each failure overwrites it, so when every
  // address fails only the last error is returned.
  core::Result<std::optional<Update>> outcome = std::optional<Update>();
  for (const std::string& address : config_.settings.endpoints) {
    outcome = check_address(address);
    // Any success, including "nothing newer", ends the loop: a later address is asked only when
    // every earlier one failed.
    if (outcome) break;
  }
  return outcome;
}

core::Result<std::optional<Update>> Updater::check_address(const std::string& address) const {
  auto client = core::http::Client::create({.time_limit = manifest_time_limit, .follow_redirects = true});
  if (!client) return check_failed(client.error().text);
  const core::http::Request request{.address = address, .headers = {{"accept", "application/json"}}};
  // The body is read up to manifest_cap (1 MiB). over_cap marks a larger body, which is refused
  // only after the status checks.
  const auto fetched = client->fetch(request, manifest_cap);
  if (!fetched) return check_failed(fetched.error().text);
  const core::http::ResponseHead& head = fetched->head;
  // "No Content" is how an update server says that there is nothing newer.
  if (head.status == 204) return std::optional<Update>();
  if (head.status < 200 || head.status > 299) return check_failed(core::http::status_error_text(head));
  if (fetched->over_cap) return core::fail("The launcher update manifest is larger than 1 MiB.");
  if (!fetched->body) return check_failed(fetched->body.error().text);

  UpdateManifest manifest = TRY(read_update_manifest(*fetched->body));
  // An equal or older version means no update. For example, a manifest at 0.9.1 is newer than a
  // running 0.9.1-rc.1, since a release ranks above its own pre-releases.
  if (compare_update_versions(manifest.version, current_) <= 0) return std::optional<Update>();
  const std::string_view target = update_target(system_);
  // The key is "macos-universal" on macOS and "linux-x86_64" otherwise, and a newer manifest
  // without that key is a failure rather than "no update".
  const auto package = manifest.platforms.find(std::string(target));
  if (package == manifest.platforms.end())
    return core::fail("The launcher update " + to_text(manifest.version) + " has no package for " +
                      std::string(target) + ".");
  const std::optional<core::Url> url = core::parse_absolute_url(package->second.url);
  // Only an absolute https address with a host is accepted, and the Update carries the parsed
  // address's text rather than the manifest's string.
  if (!url || url->scheme != "https" || url->host.empty())
    return core::fail("The launcher update's package address is not an https address.");
  return std::optional<Update>(Update{
      .version = std::move(manifest.version),
      .current_version = config_.current_version,
      .notes = std::move(manifest.notes),
      .date = std::move(manifest.pub_date),
      .package = UpdatePackage{package->second.signature, url->text},
  });
}

core::Result<DownloadedPackage> Updater::download(const Update& update, const DownloadObserver& observer,
                                                  core::TemporariesInUse& in_use) const {
  // The default DownloadOptions are used, so the package folder is made in the system's temporary
  // folder.
  return download_package(update.package.url, observer, in_use);
}

namespace {

// Checks the manifest's signature entry (Base64 of a minisign signature file) against a package
// hash.
core::Result<void> verify_update_signature(const MinisignPublicKey& key, std::string_view signature_base64,
                                           const Blake2bDigest& prehash) {
  // An entry that is not valid Base64 fails here. The decoded bytes are then read as a minisign
  // signature file and checked against the hash taken during the download, so the package file is
  // not read again.
  const std::optional<std::string> file = core::decode_base64(signature_base64);
  if (!file) return core::fail("The update's signature is not a minisign signature.");
  const MinisignSignature signature = TRY(read_minisign_signature(*file));
  return verify_minisign(key, signature, prehash);
}

}  // namespace

core::Result<void> Updater::install(const Update& update, const DownloadedPackage& package,
                                    core::TemporariesInUse& in_use) const {
  // The signature is checked before the executable's path, so a badly signed package is refused
  // even when there is nowhere to install it. The same prehash then goes to replace_executable.
  TRY_VOID(verify_update_signature(key_, update.package.signature, package.prehash));
  if (!config_.own_executable)
    return core::fail("Could not install the update: the launcher could not find its own executable file.");
  return replace_executable(*config_.own_executable, package.file, package.prehash, in_use);
}

core::Result<Updater> configured_updater(Host& app) {
  // The UpdaterConfig is the one the plugin's setup stored. Each call builds a fresh Updater, so
  // the key and the version are read again every time.
  const std::shared_ptr<UpdaterConfig> config = app.state().get<UpdaterConfig>();
  if (!config) return core::fail("The self-updater is not set up.");
  return Updater::create(*config);
}

core::Json update_to_json(const Update& update) {
  // A missing date or missing notes become JSON null, and the notes go out under "body".
  return core::Json{{"version", to_text(update.version)},
                    {"currentVersion", update.current_version},
                    {"date", core::json_or_null(update.date)},
                    {"body", core::json_or_null(update.notes)}};
}

}  // namespace desktop
