// The launcher's application context: identity, the main window, the content security policy,
// the capability set, the self-updater settings, the icons and the embedded web interface.
#pragma once

#include <string>
#include <string_view>

#include "desktop/app_context.hpp"

namespace app {

desktop::AppContext build_app_context();

// The page's policy for a platform host: four directives, in a fixed order.
std::string content_security_policy(std::string_view platform_host);

}  // namespace app
