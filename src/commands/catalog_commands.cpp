// Commands of releases and the catalog: the release manifest, account releases, patch notes, the store and the home feed.
#include "commands/arguments.hpp"
#include "commands/command_table.hpp"
#include "platform/free_access.hpp"
#include "platform/home_feed_fetch.hpp"
#include "platform/patch_notes.hpp"
#include "platform/release_manifest.hpp"
#include "platform/store_catalog.hpp"

namespace {

Result<Json> run_get_release_manifest(const CommandCall&) { return to_json(TRY(load_release_manifest())); }

Result<Json> run_patch_notes(const CommandCall& call) {
  const Arguments args(call.name, call.args);
  const std::string notes_url = TRY(args.text("notesUrl"));
  const std::optional<std::uint8_t> limit = TRY(args.optional_u8("limit"));
  const std::vector<PatchNote> notes = TRY(patch_notes(notes_url, limit));
  Json list = Json::array();
  for (const PatchNote& note : notes) list.push_back(to_json(note));
  return list;
}

Result<Json> run_fetch_live_catalog(const CommandCall&) { return fetch_live_catalog(); }

Result<Json> run_free_access_status(const CommandCall&) { return free_access_status(); }

Result<Json> run_fetch_home_feed(const CommandCall&) { return home::to_json(TRY(shell::fetch_home_feed())); }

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
