/*
 * Sends console text and error lines to their streams and turns failures into exit statuses.
 * Single writes are not checked: a failed one stays in the stream's error flag until
 * FlushConsole() or FlushWarnings() reports it. Fail() and FailUsage() share ErrorLine() and
 * differ in the tail and the status.
 */
#include "command/program_output.h"

#include <cerrno>
#include <cstring>

#include "base/printable.h"
#include "command/exit_status.h"

namespace dsdeval {

namespace {

void Put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// Flushes `stream` and reports whether every write to it so far succeeded.
Status Flush(std::FILE* stream, std::string_view what) {
  // Cleared so that a stale errno is not taken for the reason. If only the error flag of an
  // earlier write is set, errno may stay 0 and EIO stands in.
  errno = 0;
  if (std::fflush(stream) != 0 || std::ferror(stream)) {
    return Status::Error(std::string(what) + ": " + std::strerror(errno != 0 ? errno : EIO));
  }
  return Status::Ok();
}

}  // namespace

std::string OneLine(std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 on would be negative and index outside kHex. A newline
    // (0x0a) becomes "\x0a".
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte <= 0x7e) {
      line += c;
    } else {
      line += "\\x";
      line += kHex[byte >> 4];
      line += kHex[byte & 0xf];
    }
  }
  return line;
}

std::string FileHeading(std::string_view name) { return "==> " + Printable(name) + " <==\n"; }

void ProgramOutput::Say(std::string_view text) const { Put(out_, text); }

void ProgramOutput::Heading(std::string_view name) const {
  Put(out_, FileHeading(name));
  std::fflush(out_);
}

void ProgramOutput::ErrorLine(std::string_view message, std::string_view tail) const {
  std::fflush(out_);
  std::string line(program_);
  line += ": error: ";
  line += OneLine(message);
  // The tail is added without escaping, so it must already be printable.
  line += tail;
  line += '\n';
  Put(err_, line);
  std::fflush(err_);
}

int ProgramOutput::Fail(const Status& status) const {
  ErrorLine(status.message(), {});
  return kExitFailure;
}

int ProgramOutput::FailUsage(const Status& status) const {
  ErrorLine(status.message(), "; see '" + std::string(program_) + " --help'");
  return kExitUsage;
}

int ProgramOutput::Show(std::string_view text) const {
  Say(text);
  if (Status status = FlushConsole(); !status.ok()) return Fail(status);
  return kExitOk;
}

Status ProgramOutput::FlushConsole() const {
  return Flush(out_, "cannot write to standard output");
}

Status ProgramOutput::FlushWarnings() const {
  return Flush(err_, "cannot write the warnings to standard error");
}

}  // namespace dsdeval
