// Prints the day file's schema as JSON on standard output.
#include <cstdio>
#include <string>

#include "dayfile/day_file_schema.h"

int main() {
  const std::string json = dsdeval::dayfile::SchemaJson(dsdeval::dayfile::DayFileSchema());
  if (std::fwrite(json.data(), 1, json.size(), stdout) != json.size() || std::fflush(stdout) != 0) {
    static_cast<void>(std::fputs("dayfile_schema: cannot write the schema\n", stderr));
    return 1;
  }
  return 0;
}
