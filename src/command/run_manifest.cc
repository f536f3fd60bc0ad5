/*
 * Builds the manifest line by line in the single file of an output set. Create() must come first,
 * as it sets the file_ that Add() writes to; Commit() then commits the set.
 */
#include "command/run_manifest.h"

#include "base/printable.h"
#include "command/program_output.h"

namespace dsdeval {

namespace {

std::string_view OutcomeWord(RunManifest::Outcome outcome) {
  switch (outcome) {
    case RunManifest::Outcome::kOk:
      return "ok";
    case RunManifest::Outcome::kSkipped:
      return "skipped";
    case RunManifest::Outcome::kFailed:
      return "failed";
  }
  return "failed";
}

}  // namespace

Result<std::unique_ptr<RunManifest>> RunManifest::Create(std::string_view name) {
  std::unique_ptr<RunManifest> manifest(new RunManifest());
  Result<OutputFile*> file = manifest->set_.Add(name);
  if (!file.ok()) return file.status();
  manifest->file_ = file.value();
  manifest->file_->KeepOnInterrupt();
  return manifest;
}

Status RunManifest::Add(std::string_view raw, Outcome outcome, std::span<const std::string> results,
                        std::string_view error_line) {
  std::string line = Printable(raw);
  line += '\t';
  line += OutcomeWord(outcome);
  for (const std::string& result : results) {
    line += '\t';
    line += Printable(result);
  }
  // The tab is written even without an error text, so an ok FILE with two results gives five
  // fields, the last one empty.
  line += '\t';
  line += OneLine(error_line);
  line += '\n';
  // The line is complete before this one call, so its fields are not written piecemeal.
  return file_->WriteThrough(line);
}

Status RunManifest::Commit() { return set_.Commit(); }

}  // namespace dsdeval
