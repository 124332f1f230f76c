/*
 * Reports an error number and its unit on the console, then stops as a failure without a STOP
 * line.
 */
#include "console/ioerr.hpp"

#include "console/layout.hpp"
#include "base/run_stop.hpp"

namespace vesk {

void IOERR(std::ostream& console, int status, int unit) {
  write_line(console, "(A,I4,A,I3)", " **** Input/output error number", status, " on unit", unit);
  console.flush();
  run_stop();
}

}  // namespace vesk
