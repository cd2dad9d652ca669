// Commands of releases and the catalog: the release manifest, account releases, patch notes, the store and the home feed.
#include "commands/arguments.hpp"
#include "commands/command_table.hpp"
#include "platform/free_access.hpp"
#include "platform/home_feed_fetch.hpp"
#include "platform/patch_notes.hpp"
#include "platform/release_manifest.hpp"
#include "platform/store_catalog.hpp"

namespace commands {

namespace {

core::Result<core::Json> run_get_release_manifest(const desktop::CommandCall&) {
  return platform::to_json(TRY(platform::load_release_manifest()));
}

core::Result<core::Json> run_patch_notes(const desktop::CommandCall& call) {
  const Arguments args(call.name, call.args);
  const std::string notes_url = TRY(args.text("notesUrl"));
  const std::optional<std::uint8_t> limit = TRY(args.optional_u8("limit"));
  const std::vector<platform::PatchNote> notes = TRY(platform::patch_notes(notes_url, limit));
  core::Json list = core::Json::array();
  for (const platform::PatchNote& note : notes) list.push_back(platform::to_json(note));
  return list;
}

core::Result<core::Json> run_fetch_live_catalog(const desktop::CommandCall&) { return platform::fetch_live_catalog(); }

// `failOnServerError` (optional): a 5xx answer fails the call rather than reading as no status.
// Without it the reply is the command's own for every status.
core::Result<core::Json> run_free_access_status(const desktop::CommandCall& call) {
  const Arguments args(call.name, call.args);
  const bool fail_on_server_error = TRY(args.optional_bool("failOnServerError")).value_or(false);
  return platform::free_access_status(fail_on_server_error ? platform::ServerErrors::fail
                                                           : platform::ServerErrors::read_as_no_status);
}

core::Result<core::Json> run_fetch_home_feed(const desktop::CommandCall&) {
  return platform::to_json(TRY(platform::fetch_home_feed()));
}

// Every row makes a request, so every row is asynchronous.
constexpr CommandEntry rows[] = {
    {"fetch_live_catalog", CommandMode::async, run_fetch_live_catalog},
    {"fetch_home_feed", CommandMode::async, run_fetch_home_feed},
    {"get_release_manifest", CommandMode::async, run_get_release_manifest},
    {"patch_notes", CommandMode::async, run_patch_notes},
    {"free_access_status", CommandMode::async, run_free_access_status},
};

}  // namespace

std::span<const CommandEntry> catalog_commands() { return rows; }

}  // namespace commands
