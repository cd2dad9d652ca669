/*
 * Checks and builds addresses under the embedded interface's own origin.
 */
#include "desktop/app_context.hpp"

namespace desktop {

bool is_app_origin(std::string_view uri) {
  if (!uri.starts_with(app_origin)) return false;
  const std::string_view rest = uri.substr(app_origin.size());
  return rest.empty() || rest.front() == '/';
}

std::string app_page_url(std::string_view page) {
  std::string url(app_origin);
  url += '/';
  url += page.starts_with('/') ? page.substr(1) : page;
  return url;
}

}  // namespace desktop
