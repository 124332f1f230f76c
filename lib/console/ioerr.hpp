// Reporting an input/output failure that ends the run.
#pragma once
#include <ostream>

namespace vesk {

// Status numbers of the I/O layer: end of input, and failures to open or to
// read a file (the operating system's error number is used where there is one).
constexpr int kIoEndOfFile = -1;
constexpr int kIoReadError = 5010;

// Writes the failure in layout (A,I4,A,I3) on the console and stops the run
// with an empty stop text.
[[noreturn]] void IOERR(std::ostream& console, int status, int unit);

}  // namespace vesk
