// The run stop: the one way a run of either program ends early or on purpose.
#pragma once
#include <functional>
#include <ostream>
#include <string>

namespace vesk {

// The exit status a stop ends the process with. Scripts and batch jobs tell a
// good run from a failed one by it: a run the user ended (Q, X, QUIT at a
// question that offers it) is a normal end; a stop for a missing or damaged
// file, the end of the typed input or a fault of the program is a failure.
enum class StopStatus : int { normal = 0, failure = 1 };

// Thrown by run_stop and caught once in each program's main. Unwinding closes
// and flushes every file the run holds open.
struct RunStop {
  std::string text;
  StopStatus status = StopStatus::failure;
};

// Ends the run: main writes "STOP <text> statement executed" on standard error
// (nothing for an empty text) and exits with the status. The place that stops
// the run decides the status; a stop is a failure unless it says otherwise.
[[noreturn]] void run_stop(std::string text = {}, StopStatus status = StopStatus::failure);

// A whole program run as main calls it: `run` to its end (then the normal
// stop with `end_text`), to a run stop, or to exhausted memory, which is
// told on the console and ends as a failure. Returns the exit status.
int run_to_stop(const std::function<void()>& run, std::string end_text, std::ostream& console);

}  // namespace vesk
