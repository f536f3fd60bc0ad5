// The standard descriptors 0, 1 and 2, held open.
//
// A program started with one of them closed would hand that number to the
// next file it opens, and console text would land in that file. Called first
// thing in main, before any file is opened, KeepStandardDescriptorsOpen()
// opens /dev/null (for reading and writing) on each of the three that is
// closed and leaves the open ones as they are.
#ifndef DSDEVAL_IO_STANDARD_DESCRIPTORS_H_
#define DSDEVAL_IO_STANDARD_DESCRIPTORS_H_

#include "base/status.h"

namespace dsdeval {

// Fails only when /dev/null cannot be opened.
Status KeepStandardDescriptorsOpen();

}  // namespace dsdeval

#endif  // DSDEVAL_IO_STANDARD_DESCRIPTORS_H_
