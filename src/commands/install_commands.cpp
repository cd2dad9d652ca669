// Commands of installing: the install pipeline, the install root and the install records, and
// the account's release of a game.
#include "commands/arguments.hpp"
#include "commands/command_table.hpp"
#include "library/install_records.hpp"
#include "library/install_release.hpp"
#include "library/install_root_commands.hpp"
#include "platform/account_release.hpp"

namespace {

Result<installer::BuildChannel> channel_argument(const Arguments& args) {
  auto channel = installer::read_build_channel(args.raw("channel"));
  if (!channel) return fail(args.error("channel", channel.error()));
  return *channel;
}

Result<Json> install_release_command(const CommandCall& call) {
  const Arguments args(call.name, call.args);
  InstallRequest request;
  request.product_id = TRY(args.text("productId"));
  request.version = TRY(args.text("version"));
  request.url = TRY(args.text("url"));
  request.sha256 = TRY(args.text("sha256"));
  request.file_name = TRY(args.text("fileName"));
  request.kind = TRY(args.text("kind"));
  request.commercial_id = TRY(args.optional_text("commercialId"));
  request.package = TRY(args.optional_text("package"));
  request.channel = TRY(channel_argument(args));
  return to_json(TRY(install_release(*call.app, request)));
}

Result<Json> get_install_root(const CommandCall& call) { return Json(shell::get_install_root(*call.app)); }

Result<Json> set_install_root(const CommandCall& call) {
  const auto path = TRY(Arguments(call.name, call.args).optional_text("path"));
  return Json(TRY(shell::set_install_root(*call.app, path)));
}

Result<Json> is_installed(const CommandCall& call) {
  const std::string executable = TRY(Arguments(call.name, call.args).text("executable"));
  return Json(shell::is_installed(*call.app, executable));
}

Result<Json> installed_products_command(const CommandCall& call) { return to_json(installed_products(*call.app)); }

Result<Json> account_release(const CommandCall& call) {
  const Arguments args(call.name, call.args);
  const std::string commercial_id = TRY(args.text("commercialId"));
  const auto channel = TRY(channel_argument(args));
  const auto product = TRY(installer::fetch_account_release(*call.app, commercial_id, channel));
  return product ? to_json(*product) : Json(nullptr);
}

constexpr CommandEntry entries[] = {
    {"install_release", CommandMode::async, install_release_command},
    {"get_install_root", CommandMode::sync, get_install_root},
    {"set_install_root", CommandMode::sync, set_install_root},
    {"is_installed", CommandMode::sync, is_installed},
    {"installed_products", CommandMode::sync, installed_products_command},
    {"account_release", CommandMode::async, account_release},
};

}  // namespace

std::span<const CommandEntry> install_commands() { return entries; }
