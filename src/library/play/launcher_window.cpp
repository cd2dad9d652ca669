/*
 * Passes only a window labelled "main"; any other label gets an error naming the launcher window.
 */
#include "library/play/launcher_window.hpp"

namespace library {

core::Result<void> require_launcher_window(std::string_view window_label) {
  if (window_label != "main") return core::fail("This command is only available in the launcher window.");
  return {};
}

}  // namespace library
