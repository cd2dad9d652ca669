#include "core/free_name.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "core/no_replace_rename.hpp"
#include "core/unique_fd.hpp"

namespace fs = std::filesystem;

namespace core {

namespace {

// Browsers give up far sooner; beyond this, something fills the folder on purpose.
constexpr unsigned most_numbers = 999;

}  // namespace

std::string numbered_name(std::string_view name, unsigned number) {
  if (number == 0) return std::string(name);
  const std::string mark = " (" + std::to_string(number) + ")";
  // Before the extension, so that the file still opens as what it is. A leading dot starts a
  // hidden name, not an extension.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name) + mark;
  return std::string(name.substr(0, dot)) + mark + std::string(name.substr(dot));
}

Result<fs::path> rename_to_free_name(const fs::path& from, const fs::path& folder, std::string_view name) {
  for (unsigned number = 0; number <= most_numbers; ++number) {
    fs::path to = folder / numbered_name(name, number);
    const int error = rename_without_replacing(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
    if (error == 0) return to;
    if (error != EEXIST) return fail(system_error_text(error));
  }
  return fail(system_error_text(EEXIST));
}

}  // namespace core
