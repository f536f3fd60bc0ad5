// A file written in one piece: the name holds exactly the new bytes, a link
// there is replaced without touching its target, and errors name the file.
#include "io/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io/folder.h"
#include "support/files.h"

namespace dsdeval {
namespace {

namespace fs = std::filesystem;

// Guards against a replaced page keeping bytes of the older, longer one.
TEST(WholeFileTest, NameHoldsExactlyTheNewBytes) {
  dsdtest::TempDir dir;
  const std::string name = (dir.path() / "X_c.01.svg").string();
  std::string large(3 * 65536 + 17, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
  for (const std::string& bytes : {std::string(), std::string("<svg/>\n"), large}) {
    dsdtest::WriteFile(name, "an older and longer page\n");
    const Status status = WriteFileAtomically(name, bytes);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(dsdtest::ReadFile(name), bytes);
    EXPECT_EQ(dsdtest::Entries(dir.path()), std::vector<std::string>{"X_c.01.svg"});
  }
}

// Guards against a link at the page's name being followed (writing over its
// target) and a folder there being replaced.
TEST(WholeFileTest, LinkIsReplacedAndFolderRefused) {
  dsdtest::TempDir dir;
  dsdtest::WriteFile(dir.path() / "victim", "precious\n");
  fs::create_symlink(dir.path() / "victim", dir.path() / "X_c.01.svg");
  ASSERT_TRUE(WriteFileAtomically((dir.path() / "X_c.01.svg").string(), "<svg/>\n").ok());
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "X_c.01.svg")));
  EXPECT_EQ(dsdtest::ReadFile(dir.path() / "X_c.01.svg"), "<svg/>\n");
  EXPECT_EQ(dsdtest::ReadFile(dir.path() / "victim"), "precious\n");

  fs::create_directory(dir.path() / "page.svg");
  const std::string folder = (dir.path() / "page.svg").string();
  EXPECT_EQ(WriteFileAtomically(folder, "<svg/>\n").message(),
            "cannot create '" + folder + "': Is a directory");
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace dsdeval
