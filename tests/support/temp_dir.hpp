// A temporary folder made for one test and removed with everything in it by the destructor.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class TempDir {
 public:
  TempDir();
  // Creates the given relative files (parents included), each holding its own name.
  explicit TempDir(std::initializer_list<std::string_view> files);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

  // Writes `content` to a relative path, creating parent folders.
  std::filesystem::path write(std::string_view relative, std::string_view content) const;
  std::string read(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

std::string read_file_bytes(const std::filesystem::path& path);
// The names of the entries in `folder`, sorted; none when it cannot be read.
std::vector<std::string> names_in(const std::filesystem::path& folder);
// Every entry below `folder`, relative and sorted ("a", "a/b.AppImage").
std::vector<std::string> tree_of(const std::filesystem::path& folder);
// Writes `content` to a file, creating its parent folders.
void write_file_bytes(const std::filesystem::path& path, std::string_view content);
