#include "core/contents_removal.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <memory>
#include <string_view>

#include "core/unique_fd.hpp"

namespace core {

namespace {

// What `name` in `folder` is (the folder itself for ""), without following a link and without
// setting off an automount: a folder that would only be mounted once it is looked into stays as it is.
std::optional<struct statx> look(int folder, const char* name) {
  const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name == '\0' ? AT_EMPTY_PATH : 0);
  struct statx info {};
  if (::statx(folder, name, flags, STATX_TYPE | STATX_MNT_ID, &info) != 0) return std::nullopt;
  return info;
}

MountPlace place_from(const struct statx& info) {
  MountPlace place{.device = makedev(info.stx_dev_major, info.stx_dev_minor)};
  if ((info.stx_mask & STATX_MNT_ID) != 0) place.mount = info.stx_mnt_id;
  place.mount_root = (info.stx_attributes_mask & info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  return place;
}

void remove_below(int folder, const MountPlace& own, int depth) {
  for (const std::string& name : entry_names(folder)) {
    const auto seen = look(folder, name.c_str());
    if (!seen) continue;
    if (!S_ISDIR(seen->stx_mode)) {
      ::unlinkat(folder, name.c_str(), 0);
      continue;
    }
    // Judged by name first, so that a folder mounted here is not even opened, then again through
    // the descriptor that the walk goes on in, whatever took the name in between.
    if (depth == 0 || !on_same_mount(own, place_from(*seen))) continue;
    const UniqueFd inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inner) continue;
    const auto opened = mount_place(inner.get());
    if (!opened || !on_same_mount(own, *opened)) continue;
    remove_below(inner.get(), own, depth - 1);
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
  }
}

}  // namespace

std::optional<MountPlace> mount_place(int fd) {
  const auto info = look(fd, "");
  if (!info) return std::nullopt;
  return place_from(*info);
}

bool on_same_mount(const MountPlace& outer, const MountPlace& inner) {
  if (inner.mount_root || inner.device != outer.device) return false;
  return !outer.mount || !inner.mount || *outer.mount == *inner.mount;
}

std::vector<std::string> entry_names(int folder) {
  UniqueFd listing_fd = duplicate(folder);
  if (!listing_fd) return {};
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(listing_fd.get()), ::closedir);
  if (!listing) return {};
  static_cast<void>(listing_fd.release());  // the listing owns it now
  ::rewinddir(listing.get());  // the duplicate shares the original's position
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

void remove_contents(int folder, int depth) {
  // Where the folder's own mount cannot be told, nothing below it can be told to be on it.
  const auto own = mount_place(folder);
  if (!own) return;
  remove_below(folder, *own, depth);
}

}  // namespace core
