// io_floor: the input and output that a run of dsdeval cannot avoid, and
// nothing else. It reads the file name from standard input, completes it
// with ".dsd" as dsdeval does for a plain name, reads the whole raw minute
// file in blocks of the size dsdeval reads, and writes the six result files
// beside it, copying their bytes from a directory of expected results. As
// dsdeval replaces its results whole or not at all, each file is written
// under a temporary name of its own (created anew) and the six take their
// names together at the end. No parsing, no arithmetic, no formatting:
// whatever dsdeval costs beyond this program is the cost of the evaluation
// itself.
//
// Usage: io_floor EXPECTED_DIR   (the file name on standard input)

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 16;

std::array<char, kBlockSize> block;

int Fail(std::string_view what, const std::string& name) {
  std::fprintf(stderr, "io_floor: cannot %.*s '%s': %s\n", static_cast<int>(what.size()),
               what.data(), name.c_str(), std::strerror(errno));
  return 1;
}

// The first line of standard input, without its line feed.
std::string ReadName() {
  std::string line;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, block.data(), block.size());
    if (got <= 0) return line;
    const std::string_view part(block.data(), static_cast<std::size_t>(got));
    const std::size_t feed = part.find('\n');
    line += part.substr(0, feed);
    if (feed != std::string_view::npos) return line;
  }
}

// Reads the open file `fd` to its end; with `out` >= 0, writes every block
// there as well.
bool Drain(int fd, int out) {
  for (;;) {
    const ssize_t got = read(fd, block.data(), block.size());
    if (got < 0) return false;
    if (got == 0) return true;
    if (out >= 0 && write(out, block.data(), static_cast<std::size_t>(got)) != got) return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: io_floor EXPECTED_DIR < name\n");
    return 2;
  }
  const std::string expected_dir = argv[1];
  std::string name = ReadName();
  name = name.substr(0, name.find(' '));
  if (name.find(".dsd") == std::string::npos) name += ".dsd";
  const std::string stem = name.substr(0, name.find(".dsd"));

  const int raw = open(name.c_str(), O_RDONLY);
  if (raw < 0) return Fail("open", name);
  if (!Drain(raw, -1)) return Fail("read", name);

  const std::size_t slash = stem.rfind('/');
  const std::string base = slash == std::string::npos ? stem : stem.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? "" : stem.substr(0, slash + 1);
  std::array<std::pair<std::string, std::string>, 6> renames;
  std::size_t next = 0;
  for (const char* k : {"01", "05"}) {
    for (const char suffix : {'t', 'd', 's'}) {
      const std::string ending = std::string("_c.") + k + suffix;
      const std::string source = expected_dir + "/" + base + ending;
      const std::string target = stem + ending;
      const int in = open(source.c_str(), O_RDONLY);
      if (in < 0) return Fail("open", source);
      const std::string temporary = folder + "." + base + ending + ".floor.tmp";
      const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
      if (out < 0) return Fail("create", temporary);
      if (!Drain(in, out)) return Fail("copy to", temporary);
      close(in);
      if (close(out) != 0) return Fail("write", temporary);
      renames[next++] = {temporary, target};
    }
  }
  for (const auto& [temporary, target] : renames) {
    if (rename(temporary.c_str(), target.c_str()) != 0) return Fail("rename", temporary);
  }
  close(raw);
  return 0;
}
