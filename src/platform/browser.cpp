#include "platform/browser.hpp"

#include "core/process.hpp"
#include "platform/platform_address.hpp"

namespace platform {

core::Result<void> open_external(std::string_view url) {
  const core::Url checked = TRY(validate_url(url, WEB_HOSTS));
  // The normalised address begins with "https://", so the opener can never read it as an option.
  if (auto opened = core::open_with_default_handler(checked.text); !opened)
    return core::fail("Could not open the browser: " + opened.error());
  return {};
}

}  // namespace platform
