// A start that ends before the launcher's window exists (it may not run on its folders, or the
// running launcher's window could not be asked for) says why on standard error, which a start
// from the desktop's menu never shows. Where a display can be opened it says so in a window too.
#pragma once

#include <string>

namespace desktop {

// Shows `sentence` in a message window of its own, selectable so that a command in it can be
// copied, with one button that closes it, and returns once the player has closed it: true. False
// at once where no display can be opened; nothing is shown then. For the main thread only, before
// any application is built (desktop/application.hpp): it starts the toolkit itself.
bool show_refusal_window(const std::string& sentence);

}  // namespace desktop
