#include "desktop/present_channel.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace core;
using namespace desktop;

namespace {

std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Sends `bytes` as one datagram to the socket in `folder`, with `attached` passed along if open.
bool send_datagram(const fs::path& folder, const std::string& bytes, int attached = -1) {
  const UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, present_socket_path(folder).c_str());
  iovec piece{const_cast<char*>(bytes.data()), bytes.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_name = &address;
  message.msg_namelen = sizeof(address);
  message.msg_iov = &piece;
  message.msg_iovlen = 1;
  if (attached >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &attached, sizeof(int));
  }
  return ::sendmsg(socket.get(), &message, 0) == static_cast<ssize_t>(bytes.size());
}

TEST(PresentChannel, TheHolderReplacesALeftoverSocket) {
  const TempDir folder;
  EXPECT_EQ(ask_to_present(folder.path()).error(), "No such file or directory.");
  {
    const auto ended = bind_present_socket(folder.path());  // a run that has ended left its file
    ASSERT_TRUE(ended) << ended.error();
  }
  ASSERT_TRUE(fs::is_socket(present_socket_path(folder.path())));
  EXPECT_EQ(ask_to_present(folder.path()).error(), "Connection refused.");

  const auto socket = bind_present_socket(folder.path());
  ASSERT_TRUE(socket) << socket.error();
  EXPECT_FALSE(take_present_requests(socket->get()));
  ASSERT_TRUE(ask_to_present(folder.path()));
  ASSERT_TRUE(ask_to_present(folder.path()));
  EXPECT_TRUE(take_present_requests(socket->get())) << "two requests come as one";
  EXPECT_FALSE(take_present_requests(socket->get()));
}

TEST(PresentChannel, ActsOnTheExactRequestOnly) {
  const TempDir folder;
  const auto socket = bind_present_socket(folder.path());
  ASSERT_TRUE(socket) << socket.error();
  struct Row {
    std::string bytes;
    bool asked;
  };
  const Row rows[] = {{"present\n", true},      {"", false},          {"present", false},
                      {"present\n\n", false},   {"PRESENT\n", false}, {"present\r\n", false},
                      {"\npresent\n", false},   {std::string("present\n\0", 9), false},
                      {std::string(60000, 'p'), false}};
  for (const Row& row : rows) {
    ASSERT_TRUE(send_datagram(folder.path(), row.bytes)) << row.bytes.size() << " bytes";
    EXPECT_EQ(take_present_requests(socket->get()), row.asked) << "'" << row.bytes.substr(0, 20) << "'";
  }
}

TEST(PresentChannel, ClosesDescriptorsPassedAlong) {
  const TempDir folder;
  const auto socket = bind_present_socket(folder.path());
  ASSERT_TRUE(socket) << socket.error();
  const UniqueFd passed(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const std::size_t before = open_descriptors();
  ASSERT_TRUE(send_datagram(folder.path(), "present\n", passed.get()));
  ASSERT_TRUE(send_datagram(folder.path(), "something else", passed.get()));
  EXPECT_TRUE(take_present_requests(socket->get()));
  EXPECT_EQ(open_descriptors(), before);
}

// The socket file's permissions keep other users out already; the sender's user is checked too.
TEST(PresentChannel, IgnoresAnotherUsersRequest) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
  const TempDir folder;
  const auto socket = bind_present_socket(folder.path());
  ASSERT_TRUE(socket) << socket.error();
  ::chmod(folder.path().c_str(), 0755);
  ::chmod(present_socket_path(folder.path()).c_str(), 0777);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const bool became_nobody = ::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0;
    ::_exit(became_nobody && ask_to_present(folder.path()) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the request was not sent";
  EXPECT_FALSE(take_present_requests(socket->get()));
}

}  // namespace
