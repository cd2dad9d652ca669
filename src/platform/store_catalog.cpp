/*
 * Turns the platform's store catalog into a JSON value for the page. fetch_live_catalog fetches
 * the body over HTTP with a size cap and a time limit, then read_catalog parses it into a tree.
 * sorted_json rebuilds that tree as a core::Json, recursing through arrays and objects and
 * converting every other node with core::to_json. No state is shared between calls.
 */
#include "platform/store_catalog.hpp"

#include <chrono>
#include <vector>

#include "core/http/client.hpp"
#include "core/json/json_tree.hpp"
#include "platform/platform_address.hpp"

namespace platform {

namespace {

// The catalog is held whole; a real one is a few KiB.
constexpr std::size_t answer_cap = 16 * 1024 * 1024;

core::Json sorted_json(const core::JsonNode& node) {
  switch (node.type) {
    case core::JsonType::array: {
      core::Json array = core::Json::array();
      for (const core::JsonNode& item : node.items) array.push_back(sorted_json(item));
      return array;
    }
    case core::JsonType::object: {
      const std::vector<core::KeptMember> kept = core::kept_members(node);
      core::Json object = core::Json::object();
      auto& members = object.get_ref<core::Json::object_t&>();
      members.reserve(kept.size());
      // Each kept member takes its key from the entry at member.first and its value from the one
      // at member.last, so {"a":1,"a":2} comes out as {"a":2}; members follow the order
      // kept_members returns.
      for (const core::KeptMember& member : kept)
        core::append_new_key(members, node.members[member.first].key, sorted_json(node.members[member.last].value));
      return object;
    }
    default: return core::to_json(node);
  }
}

}  // namespace

core::Result<core::Json> read_catalog(std::string_view text) {
  const core::JsonNode tree = TRY(core::parse_json_tree(text));
  try {
    return sorted_json(tree);
  } catch (...) {
    return core::fail("the JSON text is too large to read");  // memory ran out building the value
  }
}

core::Result<core::Json> fetch_live_catalog() {
  auto client = core::http::Client::create({.time_limit = std::chrono::seconds(15), .follow_redirects = true});
  if (!client) return core::fail("Could not build the catalog client: " + client.error().text);
  auto fetched = client->fetch({.address = platform_base() + "/account/api/catalog"}, answer_cap);
  if (!fetched) return core::fail("Could not reach the store catalog: " + fetched.error().text);
  const core::http::ResponseHead& head = fetched->head;
  // Only 400 to 599 count as failures here; any other status goes on to have its body read and
  // parsed.
  if (head.status >= 400 && head.status <= 599)
    return core::fail("The store catalog returned " + core::http::status_error_text(head));
  const auto body = std::move(*fetched).whole_body();
  if (!body) return core::fail("Could not read the store catalog: " + body.error().text);
  // A body that is not valid JSON fails with the reader's text after the malformed prefix.
  auto catalog = read_catalog(*body);
  if (!catalog) return core::fail("The store catalog is malformed: " + catalog.error());
  return catalog;
}

}  // namespace platform
