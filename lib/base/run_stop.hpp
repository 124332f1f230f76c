// The run stop: the one way a run of either program ends early or on purpose.
#pragma once
#include <string>

namespace vesk {

// Thrown by run_stop and caught once in each program's main. Unwinding closes
// and flushes every file the run holds open.
struct RunStop {
  std::string text;
};

// Ends the run: main writes "STOP <text> statement executed" on standard error
// (nothing for an empty text) and exits with status 0.
[[noreturn]] void run_stop(std::string text = {});

// What main does with a caught RunStop: write its line on stderr; returns the
// exit status (always 0).
int finish_run_stop(const RunStop& stop);

}  // namespace vesk
