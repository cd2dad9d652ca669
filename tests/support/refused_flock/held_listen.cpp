// listen(2) reached late, as by a start held up between its bind and its listen on a busy machine,
// for tests linked with this file: with ROZAVUDI_HELD_LISTEN_MS set in the environment, every
// listen first sleeps that many milliseconds. Unset, listen goes to the system at once.
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern "C" int listen(int fd, int backlog) {
  if (const char* held = std::getenv("ROZAVUDI_HELD_LISTEN_MS"))
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(held)));
  return static_cast<int>(::syscall(SYS_listen, fd, backlog));
}
