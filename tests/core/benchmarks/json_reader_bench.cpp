// The time that each reader taking JSON from outside needs for an object of many keys: the strict tree
// alone, the plain DOM, the account release and handoff answers, the catalogue re-writer, and the
// entitlements and release manifest records read and written out for the page.
// Every document is one the reader accepts: one object of all the keys with the members the
// reader needs written last, or the keys spread over many small objects. Prints figures; judges
// nothing.
//   json_reader_bench [--only <reader name prefix>] [key counts...]   (default: 20000 80000 800000)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_tree.hpp"
#include "core/json/record_reader.hpp"
#include "library/launch/handoff.hpp"
#include "platform/account_release.hpp"
#include "platform/entitlements.hpp"
#include "platform/release_manifest.hpp"
#include "platform/store_catalog.hpp"
#include "support/bench_measure.hpp"

using namespace core;
using namespace platform;

namespace {

// `"k<n>":<n>,` for n in a scattered order, so that a sorting reader has work to do.
std::string many_members(std::size_t count) {
  std::string text;
  text.reserve(count * 20);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string((i * 7919) % count);
    text += "\"k" + n + "\":" + n + ",";
  }
  return text;
}

// `"k<n>":<value>` for n in a scattered order, separated by commas.
std::string members_of(std::size_t count, const std::string& value) {
  std::string text;
  text.reserve(count * (12 + value.size()));
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ",";
    text += "\"k" + std::to_string((i * 7919) % count) + "\":" + value;
  }
  return text;
}

// `{"a":<n>,"b":<n>,"c":<n>,"d":<n>},` for count / 4 objects.
std::string small_objects(std::size_t count) {
  std::string text;
  text.reserve(count * 10);
  for (std::size_t i = 0; i < count / 4; ++i) {
    const std::string n = std::to_string(i);
    text += "{\"a\":" + n + ",\"b\":" + n + ",\"c\":" + n + ",\"d\":" + n + "},";
  }
  return text;
}

std::string account_file() {
  return R"({"platform":"linux-x86_64","name":"game.AppImage","sha256":")" + std::string(64, 'a') +
         R"(","installer":"appimage","size":1})";
}

struct Reader {
  const char* name;
  std::function<std::string(std::size_t)> document;
  std::function<bool(const std::string&)> read;  // true when the document was accepted
};

const std::vector<Reader>& readers() {
  static const std::vector<Reader> all = {
      {"parse_json_tree (baseline)", [](std::size_t n) { return "{" + many_members(n) + "\"last\":0}"; },
       [](const std::string& text) { return parse_json_tree(text).has_value(); }},
      {"parse_json", [](std::size_t n) { return "{" + many_members(n) + "\"last\":0}"; },
       [](const std::string& text) { return parse_json(text).has_value(); }},
      {"parse_json (small objects)", [](std::size_t n) { return "[" + small_objects(n) + "{}]"; },
       [](const std::string& text) { return parse_json(text).has_value(); }},
      {"parse_account_release",
       [](std::size_t n) { return "{" + many_members(n) + R"("version":"1.0.0","files":[)" + account_file() + "]}"; },
       [](const std::string& text) { return platform::parse_account_release(text).has_value(); }},
      {"parse_account_release (files)",
       [](std::size_t n) {
         std::string files;
         for (std::size_t i = 0; i < n / 5; ++i) files += account_file() + ",";
         files.pop_back();
         return R"({"version":"1.0.0","files":[)" + files + "]}";
       },
       [](const std::string& text) { return platform::parse_account_release(text).has_value(); }},
      {"parse_handoff_code", [](std::size_t n) { return "{" + many_members(n) + R"("code":"one-time")" + "}"; },
       [](const std::string& text) { return library::parse_handoff_code(text).has_value(); }},
      {"read_catalog", [](std::size_t n) { return "{" + many_members(n) + R"("products":[])" + "}"; },
       [](const std::string& text) { return read_catalog(text).has_value(); }},
      {"read_catalog (small objects)", [](std::size_t n) { return "[" + small_objects(n) + "{}]"; },
       [](const std::string& text) { return read_catalog(text).has_value(); }},
      {"entitlements + to_json",
       [](std::size_t n) { return R"({"entitlements":{)" + members_of(n, R"("owned")") + "}}"; },
       [](const std::string& text) {
         const auto entitlements = parse_entitlements(text);
         return entitlements && !to_json(*entitlements).empty();
       }},
      {"release manifest + to_json",
       [](std::size_t n) {
         return R"({"schema":1,"channel":"stable","generatedAt":"2026-01-01T00:00:00Z","products":{)" +
                members_of(n, R"({"name":"g","version":"1.0.0","tag":"v1","artifacts":{}})") + "}}";
       },
       [](const std::string& text) {
         const auto manifest = read_record_text(text, read_release_manifest);
         return manifest && !to_json(*manifest).empty();
       }},
  };
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> counts;
  std::string_view only;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--only" && i + 1 < argc) only = argv[++i];
    else counts.push_back(std::strtoull(argv[i], nullptr, 10));
  }
  if (counts.empty()) counts = {20000, 80000, 800000};

  std::printf("%-32s %10s %10s %10s\n", "reader", "keys", "KB", "seconds");
  for (const std::size_t count : counts) {
    for (const Reader& reader : readers()) {
      if (!std::string_view(reader.name).starts_with(only)) continue;
      const std::string text = reader.document(count);
      // The best of three runs, or of one when a run is slow.
      double best = -1;
      bool accepted = true;
      for (int run = 0; run < 3 && (run == 0 || best < 1.0); ++run) {
        const auto start = bench::Clock::now();
        accepted = reader.read(text) && accepted;
        const double took = bench::seconds_since(start);
        best = best < 0 ? took : std::min(best, took);
      }
      std::printf("%-32s %10zu %10zu %10.4f%s\n", reader.name, count, text.size() / 1000, best,
                  accepted ? "" : "  (refused the document!)");
      std::fflush(stdout);
    }
  }
}
