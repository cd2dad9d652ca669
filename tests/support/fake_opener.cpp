#include "support/fake_opener.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string single_quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

// Each call claims the next number with mkdir, which only one process can win, and writes its
// record under a temporary name that it renames into place: a reader sees a call whole or not at
// all. Programs are named by absolute path, since the PATH may hold nothing but this folder.
FakeOpener::FakeOpener(std::string_view then) {
  const std::string calls = single_quoted((root_ / "calls").string());
  fs::create_directories(root_ / "calls");
  root_.write("bin/xdg-open",
              "#!/bin/sh\n"
              "calls=" + calls + "\n"
              "n=1\n"
              "while ! /bin/mkdir \"$calls/$n\" 2>/dev/null; do\n"
              "  [ -d \"$calls/$n\" ] || exit 1\n"
              "  n=$((n + 1))\n"
              "done\n"
              "{ printf '%s\\n' \"$#\"; [ $# -eq 0 ] || printf '%s\\0' \"$@\"; } > \"$calls/$n/arguments.tmp\"\n"
              "/bin/mv \"$calls/$n/arguments.tmp\" \"$calls/$n/arguments\"\n" +
                  std::string(then) + "\n");
  ::chmod(program().c_str(), 0755);
}

std::string FakeOpener::path_variable() const {
  const char* inherited = std::getenv("PATH");
  return folder().string() + ":" + (inherited && *inherited ? inherited : "/usr/bin:/bin");
}

std::vector<std::vector<std::string>> FakeOpener::calls() const {
  std::vector<std::pair<unsigned long, std::vector<std::string>>> numbered;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(root_ / "calls", error)) {
    const fs::path record = entry.path() / "arguments";
    if (!fs::exists(record, error)) continue;  // still being written
    const std::string text = read_file_bytes(record);
    const auto end_of_count = text.find('\n');
    if (end_of_count == std::string::npos) continue;
    const unsigned long count = std::stoul(text.substr(0, end_of_count));
    std::vector<std::string> arguments;
    for (std::size_t start = end_of_count + 1; arguments.size() < count && start < text.size();) {
      const auto end = text.find('\0', start);
      arguments.push_back(text.substr(start, end - start));
      start = end == std::string::npos ? text.size() : end + 1;
    }
    numbered.emplace_back(std::stoul(entry.path().filename().string()), std::move(arguments));
  }
  std::ranges::sort(numbered, {}, &decltype(numbered)::value_type::first);
  std::vector<std::vector<std::string>> in_order;
  for (auto& [number, arguments] : numbered) in_order.push_back(std::move(arguments));
  return in_order;
}

std::vector<std::string> FakeOpener::opened() const {
  std::vector<std::string> targets;
  for (const auto& call : calls()) targets.push_back(call.empty() ? "" : call.front());
  return targets;
}

bool FakeOpener::running() const {
  // The shell that runs the script has its path among its arguments: /bin/sh <program> <arguments>.
  // A spawn returns while the child is still inside exec, before the kernel has set up its
  // arguments: for that moment its command line reads empty while its program is already the
  // shell. Such a process may be a call of ours just starting, so it counts as running too.
  const std::string script = program().string();
  std::error_code error;
  const fs::path shell = fs::canonical("/bin/sh", error);
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) continue;
    const std::string command_line = read_file_bytes(entry.path() / "cmdline");
    if (command_line.empty()) {
      std::error_code unreadable;  // a kernel thread or a process that has just ended
      if (!shell.empty() && fs::read_symlink(entry.path() / "exe", unreadable) == shell) return true;
      continue;
    }
    for (std::size_t start = 0; start < command_line.size();) {
      const auto end = std::min(command_line.find('\0', start), command_line.size());
      if (command_line.compare(start, end - start, script) == 0) return true;
      start = end + 1;
    }
  }
  return false;
}

void FakeOpener::clear() const {
  std::error_code ignored;
  fs::remove_all(root_ / "calls", ignored);
  fs::create_directories(root_ / "calls", ignored);
}
