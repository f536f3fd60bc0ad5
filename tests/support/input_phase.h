// The input phase for a handful of minute lines, with the console and the
// warnings captured.
#ifndef DSDEVAL_TESTS_SUPPORT_INPUT_PHASE_H_
#define DSDEVAL_TESTS_SUPPORT_INPUT_PHASE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "grid/day_grid.h"
#include "input/raw_file.h"
#include "report/console_report.h"
#include "support/captured.h"
#include "tables/class_tables.h"

namespace dsdtest {

using dsdeval::ClassTables;
using dsdeval::DayGrid;
using dsdeval::LineState;
using dsdeval::MinuteSlot;
using dsdeval::ProcessMinuteLine;

struct Phase {
  explicit Phase(const ClassTables& t) : tables(t) {}

  // Hands one minute line (line `number` of the file "day.dsd") to the input phase.
  void Line(std::string_view text, std::int64_t number = 5) {
    ASSERT_NE(console.get(), nullptr);
    ASSERT_NE(diagnostics.get(), nullptr);
    ProcessMinuteLine(text, number, tables, state, *grid, reporter);
  }
  const MinuteSlot& Slot(std::int32_t minute) const { return grid->slot(minute); }

  const ClassTables& tables;
  std::unique_ptr<DayGrid> grid = std::make_unique<DayGrid>();
  LineState state;
  Captured console;
  Captured diagnostics;
  dsdeval::ConsoleReporter reporter{console.get(), diagnostics.get(), "day.dsd"};
};

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_SUPPORT_INPUT_PHASE_H_
