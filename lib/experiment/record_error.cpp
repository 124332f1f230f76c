/*
 * Writes the report line and then ends the run through run_stop, so control does not come back to
 * the reader that met the bad record.
 */
#include "experiment/record_error.hpp"

#include "base/fixed_text.hpp"
#include "base/run_stop.hpp"

namespace vesk {

void RECERR(std::string_view key, std::ostream& console, std::string_view routine) {
  if (routine.empty()) {
    write_line(console, "(' ISAM record with KEY = \"',A,'\" has problems.')", trimmed(key));
    run_stop("");
  }
  write_line(console, "(' *** ERROR - Experiment record \"',A,'\" cannot be read ***')", key);
  run_stop("Run terminated in " + std::string(routine));
}

}  // namespace vesk
