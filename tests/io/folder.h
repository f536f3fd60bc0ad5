// What a test folder holds: the names in it, whether one is the temporary of
// a given final name, and earlier results that must survive.
#ifndef DSDEVAL_TESTS_IO_FOLDER_H_
#define DSDEVAL_TESTS_IO_FOLDER_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/files.h"

namespace dsdtest {

// The names in `folder`, sorted, hidden ones included.
inline std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// True for ".NAME.XXXXXX.tmp", the temporary's name that a user can tie to
// the final name NAME (without regular expression characters in it).
inline bool IsTemporaryOf(const std::string& entry, const std::string& name) {
  std::string escaped;
  for (const char c : name) {
    if (c == '.') escaped += '\\';
    escaped += c;
  }
  return std::regex_match(entry, std::regex("\\." + escaped + "\\.[A-Za-z0-9]{6}\\.tmp"));
}

// `names` sorted, to compare with Entries().
inline std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Gives every name in `names` the text "old NAME\n".
inline void WriteOldResults(const std::filesystem::path& folder,
                            const std::vector<std::string>& names) {
  for (const std::string& name : names) WriteFile(folder / name, "old " + name + "\n");
}

// Faults if `folder` holds anything but `names`, or one of them lost the text
// of WriteOldResults().
inline void ExpectOldResultsOnly(const std::filesystem::path& folder,
                                 const std::vector<std::string>& names) {
  EXPECT_EQ(Entries(folder), Sorted(names));
  for (const std::string& name : names) {
    EXPECT_EQ(ReadFile(folder / name), "old " + name + "\n") << name;
  }
}

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_IO_FOLDER_H_
