// Fuzz harness of dsdplot's reading of netCDF day files.
//
// Each input is written to a file and read the way dsdplot reads a day: in
// a reading process (ReadNcDay()). The harness holds the drawing process to
// its promises whatever the library makes of the bytes: it survives, the
// read ends in a day or in one "cannot read 'FILE': reason" failure, a day
// it is handed passes CheckNcDay(), and the page drawn from it holds no
// coordinate that is not a number. A broken promise traps, which the
// fuzzer reports as a crash.
//
// The library runs in the reading process, whose coverage the fuzzer does
// not see; the custom mutator therefore makes the changes that matter to a
// day file directly: single bit flips, cuts, a length of the global heap's
// objects changed, and the 8-byte lengths of the day's dimensions (1440,
// 288, 20, 2) replaced by others (a reshaped or wrapping variable).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dayread/nc_day_check.h"
#include "dayread/nc_day_stream.h"
#include "dayread/nc_reader.h"
#include "io/whole_file.h"
#include "pages/nc_day_page.h"
#include "pages/svg_page.h"

namespace {

void Require(bool promise) {
  if (!promise) __builtin_trap();
}

// The file each input is written to, removed when the fuzzer ends.
struct InputFile {
  InputFile() {
    const char* dir = std::getenv("TMPDIR");
    name = std::string(dir != nullptr ? dir : "/tmp") + "/nc_day_fuzzer_" +
           std::to_string(::getpid()) + "_c.01.nc";
  }
  ~InputFile() { static_cast<void>(::unlink(name.c_str())); }
  std::string name;
};

const std::string& InputFileName() {
  static const InputFile file;
  return file.name;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// ----- Mutations of a day file -----

constexpr std::uint64_t kLengths[] = {1440, 288, 20, 2};
constexpr std::uint64_t kOtherLengths[] = {
    0, 1, 19, 21, 287, 289, 1439, 1441, 2880, 1ull << 32, (1ull << 59) + 45, ~0ull};

std::uint64_t Load(const std::uint8_t* at) {
  std::uint64_t v = 0;
  std::memcpy(&v, at, sizeof v);
  return v;
}

void Store(std::uint8_t* at, std::uint64_t v) { std::memcpy(at, &v, sizeof v); }

// Replaces one occurrence of a dimension length by another length.
bool Reshape(std::uint8_t* data, std::size_t size, std::mt19937_64& random) {
  std::vector<std::size_t> places;
  for (std::size_t at = 0; at + 8 <= size; ++at) {
    const std::uint64_t v = Load(data + at);
    for (const std::uint64_t length : kLengths) {
      if (v == length) places.push_back(at);
    }
  }
  if (places.empty()) return false;
  const std::size_t at = places[random() % places.size()];
  Store(data + at, kOtherLengths[random() % std::size(kOtherLengths)]);
  return true;
}

// Changes the size of one object of the global heap ("GCOL"): a few bytes
// more or less, or far beyond the file.
bool ResizeHeapObject(std::uint8_t* data, std::size_t size, std::mt19937_64& random) {
  const auto* found = static_cast<const std::uint8_t*>(::memmem(data, size, "GCOL", 4));
  if (found == nullptr) return false;
  const std::size_t heap = static_cast<std::size_t>(found - data);
  if (heap + 16 > size) return false;
  const std::uint64_t end = heap + Load(data + heap + 8);
  std::vector<std::size_t> sizes;
  for (std::size_t at = heap + 16; at + 16 <= end && at + 16 <= size && sizes.size() < 4096;) {
    if (data[at] == 0 && data[at + 1] == 0) break;
    sizes.push_back(at + 8);
    const std::uint64_t length = Load(data + at + 8);
    if (length > size) break;
    at += 16 + (length + 7) / 8 * 8;
  }
  if (sizes.empty()) return false;
  const std::size_t at = sizes[random() % sizes.size()];
  const std::uint64_t deltas[] = {1, 4, 8, 1ull << 31, 1ull << 60};
  const std::uint64_t delta = deltas[random() % std::size(deltas)];
  Store(data + at, random() % 2 == 0 ? Load(data + at) + delta : Load(data + at) - delta);
  return true;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
  std::mt19937_64 random(seed);
  if (size == 0) return LLVMFuzzerMutate(data, size, max_size);
  switch (random() % 5) {
    case 0: {  // one bit
      data[random() % size] ^= static_cast<std::uint8_t>(1u << (random() % 8));
      return size;
    }
    case 1:  // a cut
      return 1 + random() % size;
    case 2:
      if (Reshape(data, size, random)) return size;
      break;
    case 3:
      if (ResizeHeapObject(data, size, random)) return size;
      break;
    default:
      break;
  }
  return LLVMFuzzerMutate(data, size, max_size);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& file = InputFileName();
  if (!dsdeval::WriteFileAtomically(file, std::string(reinterpret_cast<const char*>(data), size))
           .ok()) {
    return 0;  // nothing to learn without the file
  }
  dsdplot::NcDay day;
  const dsdeval::Status read = dsdplot::ReadNcDay(file, &day);
  if (!read.ok()) {
    Require(StartsWith(read.message(), "cannot read '" + file + "': "));
    Require(read.message().find('\n') == std::string::npos);
    return 0;
  }
  Require(dsdplot::CheckNcDay(day, dsdplot::NcContent::kWholeDay).ok());
  const std::string page = dsdplot::DrawPassPage(day, dsdplot::MissingOfNcDay(day));
  Require(page.find("nan") == std::string::npos && page.find("inf") == std::string::npos);
  return 0;
}
