#include "platform/store_catalog.hpp"

#include <chrono>
#include <vector>

#include "core/http/client.hpp"
#include "core/json/json_tree.hpp"
#include "platform/platform_address.hpp"

namespace {

// The catalog is held whole; a real one is a few KiB.
constexpr std::size_t answer_cap = 16 * 1024 * 1024;

Json sorted_json(const JsonNode& node) {
  switch (node.type) {
    case JsonType::array: {
      Json array = Json::array();
      for (const JsonNode& item : node.items) array.push_back(sorted_json(item));
      return array;
    }
    case JsonType::object: {
      const std::vector<KeptMember> kept = kept_members(node);
      Json object = Json::object();
      auto& members = object.get_ref<Json::object_t&>();
      members.reserve(kept.size());
      for (const KeptMember& member : kept)
        append_new_key(members, node.members[member.first].key, sorted_json(node.members[member.last].value));
      return object;
    }
    default: return to_json(node);
  }
}

}  // namespace

Result<Json> read_catalog(std::string_view text) {
  const JsonNode tree = TRY(parse_json_tree(text));
  try {
    return sorted_json(tree);
  } catch (...) {
    return fail("the JSON text is too large to read");  // memory ran out building the value
  }
}

Result<Json> fetch_live_catalog() {
  auto client = http::Client::create({.time_limit = std::chrono::seconds(15), .follow_redirects = true});
  if (!client) return fail("Could not build the catalog client: " + client.error().text);
  auto fetched = client->fetch({.address = platform_base() + "/account/api/catalog"}, answer_cap);
  if (!fetched) return fail("Could not reach the store catalog: " + fetched.error().text);
  const http::ResponseHead& head = fetched->head;
  if (head.status >= 400 && head.status <= 599)
    return fail("The store catalog returned " + http::status_error_text(head));
  const auto body = std::move(*fetched).whole_body();
  if (!body) return fail("Could not read the store catalog: " + body.error().text);
  auto catalog = read_catalog(*body);
  if (!catalog) return fail("The store catalog is malformed: " + catalog.error());
  return catalog;
}
