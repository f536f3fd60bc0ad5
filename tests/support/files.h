// Files for tests: a fresh folder that is removed afterwards, and whole
// files read and written as bytes.
#ifndef DSDEVAL_TESTS_SUPPORT_FILES_H_
#define DSDEVAL_TESTS_SUPPORT_FILES_H_

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace dsdtest {

// A fresh empty folder below the system's temporary directory, removed with
// everything in it when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder, as a string.
  std::string File(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The bytes of `file`; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);

// Replaces `file` by `content`; throws std::runtime_error when that fails.
void WriteFile(const std::filesystem::path& file, std::string_view content);

// What a folder holds, below it too: every entry's relative name with its
// kind and, for a regular file, its bytes (a symbolic link's target, not
// followed). Two snapshots are equal when nothing in the folder changed.
std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& dir);

// The relative names of every entry below `dir`, folders too.
std::set<std::string> Listing(const std::filesystem::path& dir);

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_SUPPORT_FILES_H_
