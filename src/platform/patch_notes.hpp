// Patch notes: the studio's release notes on the code-hosting service, for the release that a
// manifest's `notesUrl` points at. Only the studio's own repositories are ever asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/json/json_tree.hpp"
#include "core/result.hpp"

namespace platform {

struct PatchNote {
  std::string version;  // the tag without its leading lower-case "v"s
  std::optional<std::string> published_at;
  std::string body;  // trimmed, never empty
};

core::Json to_json(const PatchNote& note);

struct StudioRepo {
  std::string owner;       // as written in the notes address (letter case, escapes)
  std::string repository;  // likewise
};

// The repository a notes address names: https, exactly the code-hosting host, a first path
// segment equal to the studio's organisation (ASCII case ignored) and a non-empty second one.
std::optional<StudioRepo> studio_repo(std::string_view notes_url);

// One element of the release list: none for a release without a non-blank string `body` or
// without a string `tag_name` (and for anything that is not an object).
std::optional<PatchNote> patch_note_from_release(const core::JsonNode& release);

// The number of notes asked for: 3 when not given, at least 1, at most 10.
unsigned patch_note_limit(std::optional<std::uint8_t> limit);

// The body of `patch_notes`: the newest non-draft releases that carry a text, in the service's
// order; empty for an address outside the studio's repositories (nothing is requested) and for
// a repository the service does not know.
core::Result<std::vector<PatchNote>> patch_notes(std::string_view notes_url, std::optional<std::uint8_t> limit);

}  // namespace platform
