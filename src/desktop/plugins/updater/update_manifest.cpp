/*
 * Reads the self-update manifest's JSON into an UpdateManifest and checks that a date is a full
 * RFC 3339 date and time. read_update_manifest hands the text to the record reader with
 * read_manifest_record, which names the keys a record may hold and reads each one with a field
 * reader: read_version, read_date and, for each platform entry, read_update_package. Any failure
 * becomes one sentence carrying the reader's message. The date check scans fixed positions with
 * the help of digits and days_in_month.
 */
#include "desktop/plugins/updater/update_manifest.hpp"

#include "core/json/record_reader.hpp"

namespace desktop {

namespace {

core::Result<UpdateVersion> read_version(const core::JsonNode& node) {
  const std::string text = TRY(core::read_string(node));
  auto version = parse_update_version(text);
  // parse_update_version's own message is dropped for the node's invalid-value message, so the
  // error points at the field.
  if (!version) return core::fail(core::invalid_value(node, "a semantic version"));
  return version;
}

core::Result<std::string> read_date(const core::JsonNode& node) {
  std::string text = TRY(core::read_string(node));
  if (!is_rfc3339_date_time(text)) return core::fail(core::invalid_value(node, "an RFC 3339 date and time"));
  return text;
}

core::Result<UpdatePackage> read_update_package(const core::JsonNode& node) {
  core::RecordReader r(node, "UpdatePackage", {"signature", "url"});
  UpdatePackage package;
  r.required("signature", package.signature);
  r.required("url", package.url);
  return r.finish(std::move(package));
}

core::Result<UpdateManifest> read_manifest_record(const core::JsonNode& node) {
  core::RecordReader r(node, "UpdateManifest", {"version", "notes", "pub_date", "platforms"});
  UpdateManifest manifest;
  r.required("version", manifest.version, read_version);
  r.optional("notes", manifest.notes);
  r.optional("pub_date", manifest.pub_date, read_date);
  // map_of reads each value of the platforms object with read_update_package, keyed by the
  // platform name that update_target gives.
  r.required("platforms", manifest.platforms, core::map_of(read_update_package));
  return r.finish(std::move(manifest));
}

// Reads exactly `count` decimal digits from `at` into `out`; for example "2025-" read from 0 with
// count 4 gives 2025. It returns false when the text is too short or a character is not a digit,
// and `out` may then be partly written.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
  if (at + count > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

// `month` must be 1 to 12, since it indexes the table as month − 1, and the caller checks the
// range first. Leap years follow the Gregorian rule, so 2000 is a leap year and 1900 is not.
int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

core::Result<UpdateManifest> read_update_manifest(std::string_view text) {
  auto manifest = core::read_record_text(text, read_manifest_record);
  if (!manifest) return core::fail("The launcher update manifest is not valid: " + manifest.error() + ".");
  return manifest;
}

std::string_view update_target(core::TargetSystem system) {
  return system == core::TargetSystem::macos ? "macos-universal" : "linux-x86_64";
}

bool is_rfc3339_date_time(std::string_view text) {
  int year, month, day, hour, minute, second;
  // digits bounds-checks the year itself, and the size check then makes positions 4 to 19 safe to
  // index. The shortest valid form is "YYYY-MM-DDTHH:MM:SSZ", which is 20 characters.
  if (!digits(text, 0, 4, year) || text.size() < 20 || text[4] != '-' || !digits(text, 5, 2, month) || text[7] != '-' ||
      !digits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't') || !digits(text, 11, 2, hour) ||
      text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' || !digits(text, 17, 2, second))
    return false;
  // A second of 60 is allowed for a leap second, and the day is bounded by the real month length,
  // so "2023-02-29" fails while "2024-02-29" passes.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 || second > 60)
    return false;
  std::size_t at = 19;
  // A fraction needs at least one digit after the dot and may have any number of them.
  if (text[at] == '.') {
    const std::size_t first = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == first) return false;
  }
  // After the seconds an offset must follow and end the text: a lone "Z" or "z", or "+HH:MM" or
  // "-HH:MM". For example, with the offset at 19, "+02:00" needs a size of exactly 25.
  if (at == text.size()) return false;
  if (text[at] == 'Z' || text[at] == 'z') return at + 1 == text.size();
  int offset_hour, offset_minute;
  return (text[at] == '+' || text[at] == '-') && at + 6 == text.size() && digits(text, at + 1, 2, offset_hour) &&
         text[at + 3] == ':' && digits(text, at + 4, 2, offset_minute) && offset_hour <= 23 && offset_minute <= 59;
}

}  // namespace desktop
