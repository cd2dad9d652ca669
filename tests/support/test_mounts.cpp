/*
 * Wraps unshare and mount: each factory mounts something and returns a TestMount that owns the
 * mount point. unmount(), which the destructor also runs, detaches the mount once and then clears
 * the path, so a moved-from or already undone mount does nothing.
 */
#include "support/test_mounts.hpp"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>

#include "core/unique_fd.hpp"

namespace fs = std::filesystem;

namespace {

// Appends the system's wording for the current errno to `what`, so callers use it right after the
// failing call.
std::unexpected<std::string> refused(std::string_view what) {
  return core::fail(std::string(what) + ": " + core::system_error_sentence(errno));
}

}  // namespace

core::Result<void> enter_private_mounts() {
  if (::unshare(CLONE_NEWNS) != 0) return refused("Could not enter a mount namespace of the test's own");
  // A new namespace shares its mounts' propagation with the one it came from until told otherwise.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return refused("Could not make the test's mounts private");
  return {};
}

core::Result<TestMount> TestMount::tmpfs(const fs::path& at, std::string_view size) {
  // For example, size "1m" gives the options "size=1m,mode=0755".
  const std::string options = "size=" + std::string(size) + ",mode=0755";
  // MS_NOSUID and MS_NODEV keep set-user-ID files and device files on the tmpfs from taking
  // effect.
  if (::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    return refused("Could not mount a tmpfs at " + at.string());
  return TestMount(at);
}

core::Result<TestMount> TestMount::bind(const fs::path& from, const fs::path& at) {
  if (::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
    return refused("Could not mount " + from.string() + " at " + at.string());
  return TestMount(at);
}

void TestMount::unmount() {
  if (at_.empty()) return;
  ::umount2(at_.c_str(), MNT_DETACH);
  at_.clear();
}
