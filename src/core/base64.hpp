// Base64 as the signatures and keys we check carry it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

// Standard Base64 ("+" and "/") read strictly: "=" padding required, no stray bits after the last
// byte, nothing skipped, not even blanks (callers trim where their format allows them). Nothing
// when the text is not such Base64.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace core
