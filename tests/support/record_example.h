// The interval of the record example: the values that the interval
// parameter record of 17 Jun 2024, 10:15 shows in its columns 24-88 as
// "   153   160   2.35  31.2   45.3    812.  1.23   4.5   2.10   3.9", with
// the pass's running amounts beside them. The tests of the records and the
// benchmarks of writing them start from it; each fills the spectrum its own
// way.
#ifndef DSDEVAL_TESTS_SUPPORT_RECORD_EXAMPLE_H_
#define DSDEVAL_TESTS_SUPPORT_RECORD_EXAMPLE_H_

#include "evaluation/interval_evaluation.h"

namespace dsdtest {

// Every value of the record but the spectrum, which is all zeros.
inline dsdeval::IntervalValues RecordExampleInterval() {
  dsdeval::IntervalValues v;
  v.istd = 10;
  v.imin = 15;
  v.tzeit = 10.25f;
  v.ntropfj = 153;
  v.nktropfj = 160;
  v.rera = 2.35f;
  v.refdbz = 31.2f;
  v.rlwc = 45.3f;
  v.rnnull = 812.0f;
  v.dnull = 1.23f;
  v.rromb = 2.1f;
  return v;
}

// The running rain and ombrometer amounts of the record, 4.5 and 3.9 mm.
inline dsdeval::PassTotals RecordExampleTotals() {
  dsdeval::PassTotals p;
  p.reratag = 4.5f;
  p.rsumomb = 3.9f;
  return p;
}

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_SUPPORT_RECORD_EXAMPLE_H_
