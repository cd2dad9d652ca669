// Operations return a value or one plain-text sentence that a player could read.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace core {

template <class T>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string sentence) {
  return std::unexpected(std::move(sentence));
}

}  // namespace core

// TRY(expr) yields the value of a Result or returns its error from the enclosing function.
// A GNU statement expression keeps straight-line code straight; GCC and Clang both accept it.
#define TRY(expr)                                                             \
  ({                                                                          \
    auto try_result_ = (expr);                                                \
    if (!try_result_) return std::unexpected(std::move(try_result_).error()); \
    std::move(try_result_).value();                                           \
  })

// TRY_VOID(expr) for Result<void>.
#define TRY_VOID(expr)                                                        \
  do {                                                                        \
    auto try_result_ = (expr);                                                \
    if (!try_result_) return std::unexpected(std::move(try_result_).error()); \
  } while (false)
