#include "desktop/downloads_dir.hpp"

#include <glib.h>

namespace desktop {

std::filesystem::path downloads_dir() {
  // GLib keeps the strings for the life of the process.
  const char* named = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (named && *named == '/') return std::filesystem::path(named);
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

}  // namespace desktop
