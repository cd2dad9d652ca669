// The desktop's download folder, where packages left for the player are saved.
#pragma once

#include <filesystem>

namespace desktop {

// The folder that the user's XDG folder settings name for downloads (XDG_DOWNLOAD_DIR in
// user-dirs.dirs, which desktops write in the user's language: ~/Téléchargements, ~/Descargas),
// else "Downloads" in the home folder. Never a temporary folder; creates nothing. GLib reads the
// settings and the home folder once per process, on the first call: tests of other settings run
// in a process of their own.
std::filesystem::path downloads_dir();

}  // namespace desktop
