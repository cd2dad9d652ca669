/*
 * Moves an entry out of a name the launcher needs by trying numbered names in turn, renaming
 * without replacement so that nothing standing at a tried name is lost.
 */
#include "desktop/set_aside.hpp"

#include <cerrno>

#include "core/no_replace_rename.hpp"
#include "core/unique_fd.hpp"

namespace desktop {

namespace {

// Beyond this, something fills the folder on purpose.
constexpr int set_aside_names = 1000;

}  // namespace

core::Result<std::optional<std::string>> set_aside(int dir, std::string_view name) {
  const std::string from(name);
  for (int number = 1; number <= set_aside_names; ++number) {
    const std::string to = from + ".moved-" + std::to_string(number);
    const int error = core::rename_without_replacing(dir, from.c_str(), dir, to.c_str());
    if (error == 0) return std::optional(to);
    // The entry vanished meanwhile, so there is nothing to move, and that is no error.
    if (error == ENOENT) return std::optional<std::string>();
    if (error != EEXIST) return core::fail(core::system_error_sentence(error));
  }
  return core::fail("every name for it is taken.");
}

}  // namespace desktop
