// The two commands that the dispatcher answers by itself.
#include "build_config.hpp"
#include "commands/arguments.hpp"
#include "commands/command_table.hpp"

namespace {

Result<Json> launcher_capabilities(const CommandCall&) {
  // The optional features this build supports; the page offers the matching actions only then.
  if (build_config::target_system == "linux")
    return Json::array({"install_details", "open_install_folder", "set_install_root"});
  return Json::array();
}

Result<Json> detect_desktop_app(const CommandCall& call) {
  TRY(Arguments(call.name, call.args).text("productId"));
  return Json(nullptr);  // no desktop app is ever detected on this system
}

constexpr CommandEntry entries[] = {
    {"detect_desktop_app", CommandMode::sync, detect_desktop_app},
    {"launcher_capabilities", CommandMode::sync, launcher_capabilities},
};

}  // namespace

std::span<const CommandEntry> shell_commands() { return entries; }
