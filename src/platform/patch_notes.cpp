/*
 * Fetches a studio repository's newest release notes from the code-hosting service's API and turns
 * them into PatchNote values. patch_notes first maps the notes address to a StudioRepo with
 * studio_repo and returns an empty list, without any request, when it is not one. It then clamps
 * the count with patch_note_limit, asks the releases endpoint for that many, and parses the whole
 * answer as a JSON tree. From that tree it keeps the non-draft releases that
 * patch_note_from_release accepts. Every key lookup goes through member, so each field read here
 * sees the same value for a duplicated key.
 */
#include "platform/patch_notes.hpp"

#include <algorithm>
#include <chrono>

#include "build_config.hpp"
#include "core/http/client.hpp"
#include "core/text.hpp"
#include "core/url.hpp"

namespace platform {

namespace {

// The answer is held whole; ten releases of text are far below this.
constexpr std::size_t answer_cap = 16 * 1024 * 1024;

// Of two equal keys in one object the later counts, as in every JSON object the launcher reads
// without a record.
const core::JsonNode* member(const core::JsonNode& object, std::string_view key) {
  // A release that is an array or a scalar has no members to search, so it yields no key and the
  // caller drops it.
  if (object.type != core::JsonType::object) return nullptr;
  // Walking backwards makes the first match the last occurrence: for members "a": 1 then "a": 2, a
  // lookup of "a" gives 2.
  for (auto it = object.members.rbegin(); it != object.members.rend(); ++it)
    if (it->key == key) return &it->value;
  return nullptr;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // Lengths are compared first, so strings of unequal length skip the two lower-case copies.
  return a.size() == b.size() && core::to_lower_ascii(a) == core::to_lower_ascii(b);
}

std::string releases_address(const StudioRepo& repo, unsigned limit) {
  // per_page carries the clamped count (1 to 10). Draft releases take up places in that page, so
  // fewer notes than asked for can come back. Owner and repository are inserted exactly as written
  // in the notes address.
  return "https://" + std::string(build_config::code_api_host) + "/repos/" + repo.owner + "/" + repo.repository +
         "/releases?per_page=" + std::to_string(limit);
}

}  // namespace

core::Json to_json(const PatchNote& note) {
  return core::Json{
      {"version", note.version}, {"publishedAt", core::json_or_null(note.published_at)}, {"body", note.body}};
}

std::optional<StudioRepo> studio_repo(std::string_view notes_url) {
  const auto url = core::parse_absolute_url(notes_url);
  if (!url || url->scheme != "https" || url->host != build_config::code_host) return std::nullopt;
  // Example: a path "/Org/game/releases/tag/v1" gives owner "Org" and repository "game". "/Org"
  // has no second slash and gives none; "/Org/" leaves the repository empty and gives none.
  std::string_view path = url->path;
  if (!path.starts_with('/')) return std::nullopt;
  path.remove_prefix(1);
  const std::size_t first_end = path.find('/');
  if (first_end == std::string_view::npos) return std::nullopt;
  const std::string_view owner = path.substr(0, first_end);
  std::string_view rest = path.substr(first_end + 1);
  // With no further slash, find gives npos and substr takes the whole rest.
  const std::string_view repository = rest.substr(0, rest.find('/'));
  if (!equals_ignoring_ascii_case(owner, build_config::studio_org) || repository.empty()) return std::nullopt;
  return StudioRepo{std::string(owner), std::string(repository)};
}

std::optional<PatchNote> patch_note_from_release(const core::JsonNode& release) {
  const core::JsonNode* body = member(release, "body");
  if (!body || body->type != core::JsonType::string) return std::nullopt;
  // A body that is only white space is dropped; the trimmed text is what the note stores.
  const std::string_view trimmed = core::trim_unicode(body->string);
  if (trimmed.empty()) return std::nullopt;
  const core::JsonNode* tag = member(release, "tag_name");
  if (!tag || tag->type != core::JsonType::string) return std::nullopt;
  PatchNote note;
  // find_first_not_of gives npos for a tag made only of 'v's, and min turns that into size, so
  // substr gives "" instead of throwing. "vv1.2" becomes "1.2" and "v" becomes "".
  note.version = tag->string.substr(std::min(tag->string.find_first_not_of('v'), tag->string.size()));
  // A missing or non-string published_at leaves the field absent; the note is still kept.
  if (const core::JsonNode* published = member(release, "published_at");
      published && published->type == core::JsonType::string)
    note.published_at = published->string;
  note.body = std::string(trimmed);
  return note;
}

unsigned patch_note_limit(std::optional<std::uint8_t> limit) {
  // Examples: none gives 3, 0 gives 1, 255 gives 10, and 5 stays 5.
  if (!limit) return 3;
  return std::clamp<unsigned>(*limit, 1, 10);
}

core::Result<std::vector<PatchNote>> patch_notes(std::string_view notes_url, std::optional<std::uint8_t> limit) {
  const auto repo = studio_repo(notes_url);
  // An address outside the studio's repositories is not an error; it simply has no notes.
  if (!repo) return std::vector<PatchNote>{};
  const unsigned count = patch_note_limit(limit);

  auto client = core::http::Client::create({.time_limit = std::chrono::seconds(15), .follow_redirects = true});
  if (!client) return core::fail("Could not build the release client: " + client.error().text);
  const core::http::Request request{.address = releases_address(*repo, count),
                                    .headers = {{"accept", "application/vnd.github+json"}}};
  auto fetched = client->fetch(request, answer_cap);
  if (!fetched) return core::fail("Could not reach the release notes: " + fetched.error().text);
  const core::http::ResponseHead& head = fetched->head;
  // A 404 is taken as a repository the service does not know, so the answer is an empty list, not
  // a failure.
  if (head.status == 404) return std::vector<PatchNote>{};
  // Other 4xx and 5xx statuses fail, while statuses below 400 go on to the body.
  if (head.status >= 400 && head.status <= 599)
    return core::fail("Release notes returned " + core::http::status_error_text(head));
  const auto body = std::move(*fetched).whole_body();
  if (!body) return core::fail("Release notes are malformed: " + body.error().text);

  const auto answer = core::parse_json_tree(*body);
  // Both a parse failure and a non-array answer are reported with the text from
  // decode_error(head).
  if (!answer || answer->type != core::JsonType::array)
    return core::fail("Release notes are malformed: " + core::http::decode_error(head).text);
  std::vector<PatchNote> notes;
  for (const core::JsonNode& release : answer->items) {
    // The count is checked before each release, so at most `count` notes are kept even if the page
    // holds more.
    if (notes.size() >= count) break;
    // Only a boolean true skips a release; a missing or non-boolean "draft" leaves it in.
    if (const core::JsonNode* draft = member(release, "draft");
        draft && draft->type == core::JsonType::boolean && draft->boolean)
      continue;
    if (auto note = patch_note_from_release(release)) notes.push_back(std::move(*note));
  }
  return notes;
}

}  // namespace platform
