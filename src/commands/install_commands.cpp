// Commands of installing: the install pipeline, the install root and the install records, and
// the account's release of a game.
#include "commands/arguments.hpp"
#include "commands/command_table.hpp"
#include "library/install/install_records.hpp"
#include "library/install/install_release.hpp"
#include "library/install/install_root_access.hpp"
#include "platform/account_release.hpp"

namespace commands {

namespace {

// read_build_channel gets the raw value, null when absent, and its own error text is wrapped as
// the argument error under the key channel.
core::Result<platform::BuildChannel> channel_argument(const Arguments& args) {
  auto channel = platform::read_build_channel(args.raw("channel"));
  if (!channel) return core::fail(args.error("channel", channel.error()));
  return *channel;
}

// Arguments are read in the order listed, and the first failure decides the reply. With both
// version and url wrong, only version is reported. The six text fields are required, while
// commercialId and package may be absent or null.
core::Result<core::Json> install_release_command(const desktop::CommandCall& call) {
  const Arguments args(call.name, call.args);
  library::InstallRequest request;
  request.product_id = TRY(args.text("productId"));
  request.version = TRY(args.text("version"));
  request.url = TRY(args.text("url"));
  request.sha256 = TRY(args.text("sha256"));
  request.file_name = TRY(args.text("fileName"));
  request.kind = TRY(args.text("kind"));
  request.commercial_id = TRY(args.optional_text("commercialId"));
  request.package = TRY(args.optional_text("package"));
  // The channel is read last, so its error shows only once every text field is valid.
  request.channel = TRY(channel_argument(args));
  return library::to_json(TRY(library::install_release(*call.app, request)));
}

// The root is wrapped into JSON directly, and this command has no failure path of its own.
core::Result<core::Json> get_install_root(const desktop::CommandCall& call) {
  return core::Json(library::get_install_root(*call.app));
}

// An absent or null path is passed on as an empty optional rather than rejected. The reply is the
// value set_install_root returns.
core::Result<core::Json> set_install_root(const desktop::CommandCall& call) {
  const auto path = TRY(Arguments(call.name, call.args).optional_text("path"));
  return core::Json(TRY(library::set_install_root(*call.app, path)));
}

// Only reading the executable can fail; the answer is is_installed's boolean as JSON.
core::Result<core::Json> is_installed(const desktop::CommandCall& call) {
  const std::string executable = TRY(Arguments(call.name, call.args).text("executable"));
  return core::Json(library::is_installed(*call.app, executable));
}

core::Result<core::Json> installed_products_command(const desktop::CommandCall& call) {
  return library::to_json(library::installed_products(*call.app));
}

// commercialId is read before the channel. An empty optional from fetch_account_release answers
// null instead of failing.
core::Result<core::Json> account_release(const desktop::CommandCall& call) {
  const Arguments args(call.name, call.args);
  const std::string commercial_id = TRY(args.text("commercialId"));
  const auto channel = TRY(channel_argument(args));
  const auto product = TRY(platform::fetch_account_release(*call.app, commercial_id, channel));
  return product ? platform::to_json(*product) : core::Json(nullptr);
}

// install_release and account_release are async and run on the runtime's workers. The root and
// record rows run on the main thread within the dispatcher call.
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

}  // namespace commands
