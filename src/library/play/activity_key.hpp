// The key under which a product's play time and local achievements are kept: a desktop app and
// the browser game of the same title share one.
#pragma once

#include <string>
#include <string_view>

namespace library {

std::string activity_key(std::string_view product_id);

}  // namespace library
