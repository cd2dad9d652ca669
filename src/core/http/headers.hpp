// Response headers in arrival order, looked up without regard to the case of their names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core::http {

class Headers {
 public:
  void add(std::string name, std::string value);
  void clear() { entries_.clear(); }

  // The first value under `name`, if any.
  std::optional<std::string_view> get(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace core::http
