// Dead-time correction of the counts of an accepted minute.
//
// For every class i the dead-time sum is the sum over the classes j of
// smk[i][j] times the drops of class j, the terms added in ascending j. A
// class with two or more drops has its count raised by the factor
// exp(0.035 / tint * sum) and cut toward zero (saturating); the other classes
// keep their count. N(D) is then activity times the count times rdwvel.
//
// Two kernels do this with classes side by side in lanes: the portable one
// four classes at a time, and one that forms the sums eight at a time with
// AVX2 (compiled on x86-64 unless DSDEVAL_PORTABLE is set). Lane arithmetic
// rounds every lane as the same operation on a single float does, so both
// give the same bytes.
#ifndef DSDEVAL_INPUT_DEAD_TIME_CORRECTION_H_
#define DSDEVAL_INPUT_DEAD_TIME_CORRECTION_H_

#include <array>
#include <cstdint>

#include "input/line_splitter.h"
#include "tables/class_tables.h"

namespace dsdeval {

// Rows of a column of weights as stored: whole runs of eight.
inline constexpr int kDeadTimeRows = 24;

// The dead-time weights of the class tables by column, so that the drops of
// one class can be weighed into the sums of all classes at once.
class DeadTimeColumns {
 public:
  // Ends the program when a weight lies outside the runs of rows that the
  // kernels read for its column; the weights follow from fixed constants,
  // so this cannot change at run time.
  explicit DeadTimeColumns(const ClassTables& tables);

  // The weights of column j (1..kSizeClasses), aligned to 32 bytes:
  // weights(j)[i - 1] == smk[i][j] for the classes i, zero after them.
  const float* weights(int j) const { return columns_[j].weight.data(); }

 private:
  struct alignas(32) Column {
    std::array<float, kDeadTimeRows> weight{};
  };
  std::array<Column, kSizeClasses + 1> columns_{};
};

// A kernel: corrects the counts iread[7..26] of classes 1..20 with the
// weights `columns` of `tables`, writes N(D) with the activity factor
// `aktiv` into spekt[1..20] and returns the corrected total of the classes
// with two or more drops (wrapping).
using DeadTimeKernel = std::int32_t (*)(const DeadTimeColumns& columns, const ClassTables& tables,
                                        const FieldBuffer& iread, float aktiv, ClassArray& spekt);

// The portable kernel, four classes at a time.
std::int32_t CorrectDeadTimePortably(const DeadTimeColumns& columns, const ClassTables& tables,
                                     const FieldBuffer& iread, float aktiv, ClassArray& spekt);

// The fastest kernel that this build can run on this processor.
DeadTimeKernel FastestDeadTimeKernel();

// Whether this build holds the AVX2 fast paths of the input phase (x86-64
// without DSDEVAL_PORTABLE); they run only where the processor has AVX2.
bool Avx2PathsBuilt();

}  // namespace dsdeval

#endif  // DSDEVAL_INPUT_DEAD_TIME_CORRECTION_H_
