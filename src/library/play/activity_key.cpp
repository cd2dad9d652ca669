/*
 * Maps two product ids to shared keys, and every other id to itself.
 */
#include "library/play/activity_key.hpp"

namespace library {

std::string activity_key(std::string_view product_id) {
  if (product_id == "vadu-zodid-desktop") return "vadu-zodid";
  if (product_id == "revaz-avovuvod") return "ballotwright";
  return std::string(product_id);
}

}  // namespace library
