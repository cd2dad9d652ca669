/*
 * Installs or updates one game, taking either the page's own URL, digest, name and kind, or, when
 * a commercial id is present, the signed-in account's current release. prepare_account_install
 * checks the session, works out the platform key, fetches the release and picks its file.
 * install_release then reads the installed version, runs install_artifact in the install root and
 * records the result. Recording is attempted only after the install has succeeded.
 */
#include "library/install/install_release.hpp"

#include <algorithm>

#include "library/folders/install_root.hpp"
#include "library/install/install_records.hpp"
#include "library/install/package_kinds.hpp"
#include "platform/platform_address.hpp"
#include "platform/session_store.hpp"

namespace library {

namespace {

// The download source and the artifact it must produce, kept together so the account path replaces
// both at once and never mixes a direct URL with an account file.
struct Prepared {
  DownloadSource source;
  InstallArtifact artifact;
};

// The account's current release decides the version, the digest, the name and the kind; the
// page's own values for them are not used.
core::Result<Prepared> prepare_account_install(const desktop::Host& app, const InstallRequest& request,
                                               core::TargetSystem system) {
  const auto stored = TRY(platform::read_session(app));
  if (!stored) return core::fail("Sign in to Rozavudi to download this game.");
  // The key is worked out before the release is requested, so an unknown package fails without any
  // request to the platform.
  const std::string platform_key = TRY(account_platform_key(system, request.package));
  const auto release = TRY(platform::request_account_release(app, *request.commercial_id, request.channel));
  if (!release) return core::fail("This account does not have a download for this game.");
  // The page offered one version; installing a different build under that offer is refused.
  if (release->version != request.version)
    return core::fail("A new build was published. Refresh the launcher to download it.");
  // Takes the first file whose platform member equals the key.
  const auto file = std::ranges::find(release->files, platform_key, &platform::AccountFile::platform);
  if (file == release->files.end()) return core::fail("No build is published for this system yet.");
  return Prepared{
      AccountSource{platform::platform_base(), *request.commercial_id, stored->token, platform_key, request.channel},
      InstallArtifact{request.product_id, release->version, file->sha256, file->name, file->installer}};
}

}  // namespace

core::Result<InstallResult> install_release(desktop::Host& app, const InstallRequest& request,
                                            core::TargetSystem system) {
  // Starts from the page's values, which are the answer whenever there is no commercial id.
  Prepared prepared{DirectSource{request.url},
                    InstallArtifact{request.product_id, request.version, request.sha256, request.file_name, request.kind}};
  // Any failure here, such as no session or no matching file, ends the install before anything is
  // downloaded.
  if (request.commercial_id) prepared = TRY(prepare_account_install(app, request, system));
  const auto installed_version = detect_installed_version(app, request.product_id);
  const auto root = install_root(app);
  InstallResult result = TRY(install_artifact(app, root, prepared.source, prepared.artifact, installed_version, system));
  // The game is installed whether or not it could be recorded; the next install then reads as new.
  if (!result.executable.empty())
    static_cast<void>(record_install(app, request.product_id, result.version, result.executable));
  return result;
}

}  // namespace library
