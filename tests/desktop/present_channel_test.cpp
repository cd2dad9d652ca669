#include "desktop/present_channel.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <latch>
#include <optional>
#include <thread>

#include "config_folder_steps.hpp"
#include "support/other_user.hpp"
#include "support/temp_dir.hpp"
#include "support/test_mounts.hpp"

namespace fs = std::filesystem;
using namespace core;
using namespace std::chrono_literals;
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

TEST(PresentChannel, TheHolderReplacesALeftoverSocketButNeverALiveOne) {
  const TempDir folder;
  EXPECT_EQ(ask_to_present(folder.path(), 0ms).error(), "No such file or directory.");
  {
    const auto ended = bind_present_socket(folder.path());  // a run that has ended left its file
    ASSERT_TRUE(ended) << ended.error();
  }
  ASSERT_TRUE(fs::is_socket(present_socket_path(folder.path())));
  EXPECT_EQ(ask_to_present(folder.path(), 0ms).error(), "Connection refused.");

  const auto socket = bind_present_socket(folder.path());
  ASSERT_TRUE(socket) << socket.error();
  EXPECT_EQ(socket->set_aside, std::nullopt) << "a socket holds nothing to keep";
  EXPECT_FALSE(take_present_requests(socket->fd.get()));
  ASSERT_TRUE(ask_to_present(folder.path()));
  ASSERT_TRUE(ask_to_present(folder.path()));
  EXPECT_TRUE(take_present_requests(socket->fd.get())) << "two requests come as one";
  EXPECT_FALSE(take_present_requests(socket->fd.get()));

  // A launcher that runs without lock or claim binds its socket too, and may meet one that another
  // launcher came up with meanwhile: that one stays, and still takes the requests.
  const auto beside = bind_present_socket(folder.path());
  ASSERT_FALSE(beside);
  EXPECT_EQ(beside.error(), "Another launcher answers on the launcher's socket.");
  ASSERT_TRUE(ask_to_present(folder.path(), 0ms));
  EXPECT_TRUE(take_present_requests(socket->fd.get()));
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
    EXPECT_EQ(take_present_requests(socket->fd.get()), row.asked) << "'" << row.bytes.substr(0, 20) << "'";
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
  EXPECT_TRUE(take_present_requests(socket->fd.get()));
  EXPECT_EQ(open_descriptors(), before);
}

// A socket address holds about a hundred bytes; a deep home folder's config folder is longer.
TEST(PresentChannel, WorksInAFolderWhosePathIsLongerThanASocketAddress) {
  const TempDir home;
  fs::path folder = home.path();
  while (folder.native().size() < 200) folder /= "a-rather-long-folder-name";
  fs::create_directories(folder);
  ASSERT_GT(folder.native().size(), sizeof(sockaddr_un::sun_path));
  const auto socket = bind_present_socket(folder);
  ASSERT_TRUE(socket) << socket.error();
  EXPECT_TRUE(fs::is_socket(present_socket_path(folder))) << "the socket is in the folder itself";
  ASSERT_TRUE(ask_to_present(folder, 0ms));
  EXPECT_TRUE(take_present_requests(socket->fd.get()));
}

// What stands in the socket's place must be a socket of this user in this very folder: a link
// there, to another profile's launcher say, is never followed, and nothing else is sent to. The
// start says what stands there, for the player to find it.
TEST(PresentChannel, SendsOnlyToASocketOfThisUserInTheFolderItself) {
  const bool root = ::geteuid() == 0;
  const auto refused = [](const std::string& what) {
    return what + " stands in place of the launcher's socket, so the running launcher's window cannot be reached.";
  };
  struct Row {
    std::string name;
    std::function<void(const fs::path& entry, const fs::path& other_socket)> make;
    std::string what;
  };
  const Row rows[] = {
      {"a link to another profile's socket",
       [](const fs::path& entry, const fs::path& other) { fs::create_symlink(other, entry); }, "A link"},
      {"a relative link",
       [](const fs::path& entry, const fs::path&) { fs::create_symlink("../other/launcher.sock", entry); }, "A link"},
      {"a regular file", [](const fs::path& entry, const fs::path&) { write_file_bytes(entry, "present\n"); }, "A file"},
      {"a folder", [](const fs::path& entry, const fs::path&) { fs::create_directory(entry); }, "A folder"},
      {"a named pipe", [](const fs::path& entry, const fs::path&) { ::mkfifo(entry.c_str(), 0600); }, "A named pipe"},
      {"another user's socket",
       [](const fs::path& entry, const fs::path&) {
         const auto theirs = bind_present_socket(entry.parent_path());
         (void)!::chown(entry.c_str(), 65534, 65534);
       },
       "A socket of another user"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!root && row.name == "another user's socket") continue;  // only root can give one away
    const TempDir home;
    fs::create_directories(home / "this");
    fs::create_directories(home / "other");
    const auto other = bind_present_socket(home / "other");
    ASSERT_TRUE(other) << other.error();
    row.make(present_socket_path(home / "this"), present_socket_path(home / "other"));
    const auto asked = ask_to_present(home / "this", 0ms);
    ASSERT_FALSE(asked);
    EXPECT_EQ(asked.error(), refused(row.what));
    EXPECT_FALSE(take_present_requests(other->fd.get())) << "the other profile's launcher was asked";
  }
}

// Something mounted in the socket's place is said to be mounted there: it cannot be moved aside,
// and only whoever mounted it can take it away.
TEST(PresentChannel, SaysThatWhatStandsInPlaceOfTheSocketIsMountedThere) {
  const TempDir home;
  const fs::path folder = home / "app";
  fs::create_directories(folder);
  write_file_bytes(home / "mounted.txt", "mounted");
  write_file_bytes(present_socket_path(folder), "");
  // In a child of its own, whose mounts reach nothing outside it.
  const int said = run_without_file_access_override([&] {
    if (!enter_private_mounts()) return 10;
    const auto mounted = TestMount::bind(home / "mounted.txt", present_socket_path(folder));
    if (!mounted) return 10;
    const auto asked = ask_to_present(folder, 0ms);
    return !asked && asked.error() ==
                         "A file mounted there stands in place of the launcher's socket, so the running launcher's "
                         "window cannot be reached."
               ? 0
               : 1;
  });
  if (said == 10) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(said, 0);
}

// Whose socket it is, is told by the config folder's owner (as the lock file's), or by this
// start's own user, who made it if nobody else did.
TEST(PresentChannel, SendsToASocketOfTheFolderOwnerOrOfThisUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder or a socket to another user";
  constexpr uid_t owner = 65534;
  struct Row {
    uid_t socket_owner;
    bool sent;
  };
  const Row rows[] = {{owner, true}, {0, true}, {65533, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE("a socket of user " + std::to_string(row.socket_owner));
    const TempDir home;
    const fs::path folder = home / "app";
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), owner, owner), 0);
    const auto socket = bind_present_socket(folder);
    ASSERT_TRUE(socket) << socket.error();
    ASSERT_EQ(::lchown(present_socket_path(folder).c_str(), row.socket_owner, row.socket_owner), 0);
    const auto asked = ask_to_present(folder, 0ms);
    EXPECT_EQ(bool(asked), row.sent) << (asked ? "" : asked.error());
    EXPECT_EQ(take_present_requests(socket->fd.get()), row.sent);
  }
}

// Many starts at once fill the socket's queue before the launcher reads it: the launcher is
// being asked already, and a start that finds the queue full has done what it came for.
TEST(PresentChannel, AFullQueueMeansTheLauncherIsBeingAskedAlready) {
  const TempDir folder;
  const auto socket = bind_present_socket(folder.path());
  ASSERT_TRUE(socket) << socket.error();
  const UniqueFd sender(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, present_socket_path(folder.path()).c_str());
  int queued = 0;
  while (::sendto(sender.get(), present_request.data(), present_request.size(), MSG_DONTWAIT,
                  reinterpret_cast<const sockaddr*>(&address), sizeof(address)) > 0)
    ASSERT_LT(++queued, 1 << 20) << "the queue never filled";
  ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << std::strerror(errno);

  const auto asked = ask_to_present(folder.path());
  EXPECT_TRUE(asked) << asked.error();
  EXPECT_TRUE(take_present_requests(socket->fd.get()));
}

// Only the holder of the folder's lock binds the socket, so whatever stands in its place is
// either the socket of a run that has ended, replaced as it is, or something else, which is
// moved aside as the lock file's odd entries are: a link is not followed, a folder keeps what it
// holds, and nothing is removed.
TEST(PresentChannel, TheHolderMovesAsideWhatStandsInPlaceOfItsSocket) {
  struct Row {
    std::string name;
    std::function<void(const fs::path& folder, const fs::path& outside)> make;
    std::function<bool(const fs::path& moved, const fs::path& outside)> kept;
    std::string moved_name = "launcher.sock.moved-1";
  };
  const Row rows[] = {
      {"a folder with something in it",
       [](const fs::path& folder, const fs::path&) { write_file_bytes(folder / "launcher.sock/kept.txt", "kept"); },
       [](const fs::path& moved, const fs::path&) { return read_file_bytes(moved / "kept.txt") == "kept"; }},
      {"a folder, beside one moved aside before",
       [](const fs::path& folder, const fs::path&) {
         write_file_bytes(folder / "launcher.sock.moved-1/older.txt", "older");
         write_file_bytes(folder / "launcher.sock/kept.txt", "kept");
       },
       [](const fs::path& moved, const fs::path&) {
         return read_file_bytes(moved / "kept.txt") == "kept" &&
                read_file_bytes(moved.parent_path() / "launcher.sock.moved-1/older.txt") == "older";
       },
       "launcher.sock.moved-2"},
      {"a link to a file elsewhere",
       [](const fs::path& folder, const fs::path& outside) {
         write_file_bytes(outside / "notes.txt", "the player's");
         fs::create_symlink(outside / "notes.txt", folder / "launcher.sock");
       },
       [](const fs::path& moved, const fs::path& outside) {
         return fs::is_symlink(moved) && fs::read_symlink(moved) == outside / "notes.txt" &&
                read_file_bytes(outside / "notes.txt") == "the player's";
       }},
      {"a regular file",
       [](const fs::path& folder, const fs::path&) { write_file_bytes(folder / "launcher.sock", "something"); },
       [](const fs::path& moved, const fs::path&) { return read_file_bytes(moved) == "something"; }},
      {"a fifo", [](const fs::path& folder, const fs::path&) { ::mkfifo((folder / "launcher.sock").c_str(), 0600); },
       [](const fs::path& moved, const fs::path&) { return fs::is_fifo(fs::symlink_status(moved)); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TempDir home;
    const fs::path folder = home / "app";
    fs::create_directories(folder);
    fs::create_directories(home / "outside");
    row.make(folder, home / "outside");

    const auto socket = bind_present_socket(folder);
    ASSERT_TRUE(socket) << socket.error();
    EXPECT_EQ(socket->set_aside, folder / row.moved_name);
    EXPECT_TRUE(fs::is_socket(fs::symlink_status(present_socket_path(folder))));
    EXPECT_TRUE(row.kept(folder / row.moved_name, home / "outside"));
    ASSERT_TRUE(ask_to_present(folder, 0ms));
    EXPECT_TRUE(take_present_requests(socket->fd.get()));
  }
}

// The holder binds its socket just after taking the lock; a second start in between waits for it,
// also when a run that ended left its socket behind.
TEST(PresentChannel, ARequestWaitsForTheSocketThatTheHolderIsAboutToMake) {
  for (const bool leftover : {false, true}) {
    SCOPED_TRACE(leftover ? "a leftover socket" : "no socket");
    const TempDir folder;
    if (leftover) {
      ASSERT_TRUE(bind_present_socket(folder.path()));
    }
    std::optional<Result<void>> asked;
    std::latch asking(1);
    std::thread second([&] {
      asking.count_down();
      asked = ask_to_present(folder.path(), 60s);
    });
    asking.wait();  // the request is then mostly tried first; in either order it must arrive
    const auto socket = bind_present_socket(folder.path());
    second.join();
    ASSERT_TRUE(socket) << socket.error();
    ASSERT_TRUE(asked && *asked) << (asked ? asked->error() : "");
    EXPECT_TRUE(take_present_requests(socket->fd.get()));
  }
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
    ::_exit(became_nobody && send_datagram(folder.path(), "present\n") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the request was not sent";
  EXPECT_FALSE(take_present_requests(socket->fd.get()));
}

// A start as root with the player's home (sudo -E) beside the player's launcher is a second
// start like any other: root may do anything to the launcher's process already.
TEST(PresentChannel, ActsOnARequestOfRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the launcher's side as another user";
  const TempDir home;
  const fs::path folder = home / "app";
  fs::create_directories(folder);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  ::chmod(home.path().c_str(), 0755);
  int bound[2];
  ASSERT_EQ(::pipe(bound), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(bound[0]);
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
    const auto socket = bind_present_socket(folder);
    if (!socket) ::_exit(3);
    (void)!::write(bound[1], "b", 1);
    ::close(bound[1]);
    pollfd readable{socket->fd.get(), POLLIN, 0};
    if (::poll(&readable, 1, 60000) != 1) ::_exit(4);
    ::_exit(take_present_requests(socket->fd.get()) ? 0 : 1);
  }
  ::close(bound[1]);
  char byte;
  ASSERT_EQ(::read(bound[0], &byte, 1), 1) << "the launcher's side could not bind its socket";
  ::close(bound[0]);
  const auto asked = ask_to_present(folder, 0ms);
  EXPECT_TRUE(asked) << asked.error();
  if (!asked) ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the request was not acted on";
}

// Asking whether a launcher answers sends nothing: a start that finds no lock it can judge asks
// the socket, and only a socket that a process still has bound counts.
TEST(PresentChannel, AsksWhetherALauncherAnswersWithoutSendingAnything) {
  struct Row {
    std::string name;
    std::function<std::optional<PresentSocket>(const fs::path& folder)> make;
    LauncherAnswer answer;
    bool root_only = false;
  };
  const Row rows[] = {
      {"nothing", [](const fs::path&) { return std::optional<PresentSocket>(); }, LauncherAnswer::silent},
      {"a leftover of a run that ended",
       [](const fs::path& folder) {
         (void)bind_present_socket(folder);  // closed at once: nobody has it bound any more
         return std::optional<PresentSocket>();
       },
       LauncherAnswer::silent},
      {"a file", [](const fs::path& folder) {
         write_file_bytes(present_socket_path(folder), "");
         return std::optional<PresentSocket>();
       },
       LauncherAnswer::silent},
      {"a launcher's socket", [](const fs::path& folder) { return std::optional(bind_present_socket(folder).value()); },
       LauncherAnswer::answered},
      {"a bound socket of another user",
       [](const fs::path& folder) {
         auto socket = bind_present_socket(folder).value();
         (void)!::chown(present_socket_path(folder).c_str(), another_user, another_user);
         return std::optional(std::move(socket));
       },
       LauncherAnswer::unknown, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.root_only && ::geteuid() != 0) continue;
    const TempDir folder;
    const std::optional<PresentSocket> socket = row.make(folder.path());
    const UniqueFd dir(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_EQ(ask_present_socket(dir.get(), ::geteuid()), row.answer);
    if (socket) {
      EXPECT_FALSE(take_present_requests(socket->fd.get())) << "asking brought no window up";
    }
  }
}

}  // namespace
