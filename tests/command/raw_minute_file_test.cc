#include "command/raw_minute_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "support/files.h"

namespace dsdeval {
namespace {

using dsdtest::TempDir;

// Guards against a FIFO blocking the program, a device being read for ever,
// and a socket failing with a misleading reason: each is refused before a
// byte is read, and a regular file still opens.
TEST(OpenRawMinuteFileTest, OnlyARegularFileIsRead) {
  TempDir dir;
  dsdtest::WriteFile(dir.path() / "day.dsd", "header\n");
  ASSERT_EQ(::mkfifo(dir.File("fifo.dsd").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.path() / "folder.dsd");
  std::filesystem::create_symlink(dir.path() / "day.dsd", dir.path() / "link.dsd");
  const std::string socket_name = dir.File("sock.dsd");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const bool have_socket = sock >= 0 && socket_name.size() < sizeof address.sun_path;
  if (have_socket) {
    std::memcpy(address.sun_path, socket_name.c_str(), socket_name.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }
  const struct {
    std::string name;
    std::string error;  // empty: opened
  } cases[] = {
      {dir.File("day.dsd"), ""},
      {dir.File("link.dsd"), ""},
      {dir.File("fifo.dsd"), "cannot read '" + dir.File("fifo.dsd") + "': not a regular file"},
      {"/dev/zero", "cannot read '/dev/zero': not a regular file"},
      {dir.File("folder.dsd"), "cannot read '" + dir.File("folder.dsd") + "': Is a directory"},
      {dir.File("missing.dsd"),
       "cannot open '" + dir.File("missing.dsd") + "': No such file or directory"},
      {have_socket ? socket_name : dir.File("fifo.dsd"),
       "cannot read '" + (have_socket ? socket_name : dir.File("fifo.dsd")) +
           "': not a regular file"},
  };
  for (const auto& c : cases) {
    const Result<OpenedFile> file = OpenRawMinuteFile(c.name);
    EXPECT_EQ(file.ok() ? "" : file.status().message(), c.error) << c.name;
    if (file.ok() && c.name.ends_with("day.dsd")) {
      char line[16] = {};
      // Reads block as usual once the file is open.
      EXPECT_NE(std::fgets(line, sizeof line, file.value().get()), nullptr);
      EXPECT_STREQ(line, "header\n");
    }
  }
  if (sock >= 0) ::close(sock);
}

}  // namespace
}  // namespace dsdeval
