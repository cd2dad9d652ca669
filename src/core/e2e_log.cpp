#include "core/e2e_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "core/clock.hpp"
#include "core/text.hpp"

namespace core {

void e2e_log(std::string_view message) {
  const auto variable = env_text("ROZAVUDI_E2E_LOG");
  if (!variable) return;
  const std::string path(trim_unicode(*variable));
  if (path.empty()) return;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  std::string line = std::to_string(unix_millis_now());
  line += ' ';
  line += message;
  line += '\n';
  // One write per line: with O_APPEND, lines from concurrent callers never interleave.
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace core
