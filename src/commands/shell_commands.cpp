// The two commands that the dispatcher answers by itself.
#include "build_config.hpp"
#include "commands/arguments.hpp"
#include "commands/command_table.hpp"

namespace commands {

namespace {

core::Result<core::Json> launcher_capabilities(const desktop::CommandCall&) {
  // The optional features this build supports; the page offers the matching actions only then.
  if (build_config::target_system == "linux")
    return core::Json::array({"install_details", "open_install_folder", "set_install_root"});
  return core::Json::array();
}

core::Result<core::Json> detect_desktop_app(const desktop::CommandCall& call) {
  TRY(Arguments(call.name, call.args).text("productId"));
  return core::Json(nullptr);  // no desktop app is ever detected on this system
}

constexpr CommandEntry entries[] = {
    {"detect_desktop_app", CommandMode::sync, detect_desktop_app},
    {"launcher_capabilities", CommandMode::sync, launcher_capabilities},
};

}  // namespace

std::span<const CommandEntry> shell_commands() { return entries; }

}  // namespace commands
