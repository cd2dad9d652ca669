#include "app/user_homes.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <utility>

namespace fs = std::filesystem;

namespace app {

namespace {

// An entry larger than this is no user's; enumeration stops there rather than grow without end.
constexpr std::size_t largest_entry = 1 << 20;

// Lexically normal, and without a trailing separator: "/home/p/" is the folder "/home/p".
fs::path plain(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

// Links followed as far as the path exists; the rest as written. A path that cannot be looked
// at (a folder this user may not search) stays as written.
fs::path resolved(const fs::path& path) {
  std::error_code error;
  const fs::path real = fs::weakly_canonical(path, error);
  return error ? path : plain(real);
}

}  // namespace

std::string user_name(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  return "user " + std::to_string(uid);
}

std::vector<UserHome> read_user_homes() {
  std::vector<UserHome> homes;
  std::vector<char> buffer(16384);
  ::setpwent();
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = ::getpwent_r(&entry, buffer.data(), buffer.size(), &found);
    // The entry that did not fit is read again into a larger buffer.
    if (error == ERANGE && buffer.size() < largest_entry) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || !found) break;
    if (!found->pw_dir || !found->pw_name) continue;
    const fs::path home = plain(found->pw_dir);
    if (!home.is_absolute() || !home.has_relative_path()) continue;
    homes.push_back({found->pw_uid, found->pw_name, home});
  }
  ::endpwent();
  return homes;
}

std::vector<UserHome> user_homes_with(const std::optional<fs::path>& home) {
  std::vector<UserHome> homes = read_user_homes();
  const uid_t self = ::geteuid();
  struct stat status {};
  // Root's own homes are the database's: a folder of root's that $HOME names inside a player's
  // home (sudo -E with a root-owned ~/.config) is no home of root's.
  if (self != 0 && home && ::stat(home->c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == self) {
    const fs::path own = plain(*home);
    if (own.is_absolute() && own.has_relative_path()) homes.push_back({self, user_name(self), own});
  }
  return homes;
}

std::optional<HomePlace> home_holding(const fs::path& path, std::span<const UserHome> homes) {
  const fs::path written = plain(path);
  if (!written.is_absolute()) return std::nullopt;
  const fs::path real = resolved(written);
  const uid_t self = ::geteuid();
  // Of equal homes, root's, then this user's own, then the first listed.
  const auto rank = [self](uid_t uid) { return uid == 0 ? 2 : uid == self ? 1 : 0; };
  std::optional<HomePlace> holding;
  std::ptrdiff_t holding_depth = -1;
  for (const UserHome& user : homes) {
    const fs::path home = plain(user.home);
    if (!home.is_absolute() || !home.has_relative_path()) continue;
    const std::pair<fs::path, const fs::path*> forms[] = {{home, &written}, {resolved(home), &real}};
    for (const auto& [base, candidate] : forms) {
      const fs::path inside = candidate->lexically_relative(base);
      if (inside.empty() || *inside.begin() == "..") continue;
      const std::ptrdiff_t depth = std::distance(base.begin(), base.end());
      const bool deeper = depth > holding_depth;
      const bool ranks_higher = depth == holding_depth && rank(user.uid) > rank(holding->user.uid);
      if (!deeper && !ranks_higher) continue;
      holding = HomePlace{{user.uid, user.name, home}, inside == "."};
      holding_depth = depth;
    }
  }
  return holding;
}

}  // namespace app
