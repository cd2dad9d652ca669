/*
 * Creates a uniquely named folder under the system's temporary folder and, on destruction,
 * restores directory permissions and removes it with everything inside. The file helpers create
 * parent folders on write. names_in and tree_of report read errors as shorter or empty lists
 * instead of throwing.
 */
#include "support/temp_dir.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "rozavudi-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is kept in a writable
  // string.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::TempDir(std::initializer_list<std::string_view> files) : TempDir() {
  // Each file holds its own relative name; for example "a/b.txt" contains the text a/b.txt.
  for (std::string_view file : files) write(file, file);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Give back permissions that a test took away, so that everything can be removed.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Only real directories are changed, since chmod follows symlinks; removal needs write and
    // search permission on each directory it empties.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0700);
  }
  // The top folder is changed separately because the iterator lists only what lies below it.
  chmod(path_.c_str(), 0700);
  // Errors go into `ignored`, so the destructor never throws.
  fs::remove_all(path_, ignored);
}

fs::path TempDir::write(std::string_view relative, std::string_view content) const {
  const fs::path target = path_ / relative;
  write_file_bytes(target, content);
  return target;
}

void write_file_bytes(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  // The temporary stream is closed at the end of the statement, and write failures are not
  // reported.
  std::ofstream(path, std::ios::binary) << content;
}

std::string TempDir::read(std::string_view relative) const { return read_file_bytes(path_ / relative); }

std::string read_file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  // Sorting makes the result independent of the order the directory lists its entries.
  std::ranges::sort(names);
  return names;
}

std::vector<std::string> tree_of(const fs::path& folder) {
  std::vector<std::string> entries;
  std::error_code error;
  // Iteration stops at the first error, keeping the entries found until then.
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    entries.push_back(it->path().lexically_relative(folder).string());
  std::ranges::sort(entries);
  return entries;
}
