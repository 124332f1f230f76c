/*
 * Carries a stop as an exception up to run_to_stop, which turns it, a normal return or exhausted
 * memory into an exit status.
 */
#include "base/run_stop.hpp"

#include <cstdio>
#include <iostream>
#include <new>

namespace vesk {

void run_stop(std::string text, StopStatus status) { throw RunStop{std::move(text), status}; }

namespace {

// The stop line on standard error after everything the console was told.
int finish_run_stop(const RunStop& stop) {
  std::cout.flush();
  if (!stop.text.empty()) std::cerr << "STOP " << stop.text << " statement executed\n";
  std::cerr.flush();
  return static_cast<int>(stop.status);
}

}  // namespace

// Exceptions of other types are not caught here and reach the caller.
int run_to_stop(const std::function<void()>& run, std::string end_text, std::ostream& console) {
  try {
    run();
    return finish_run_stop(RunStop{std::move(end_text), StopStatus::normal});
  } catch (const RunStop& stop) {
    return finish_run_stop(stop);
  } catch (const std::bad_alloc&) {
    console << " *** ERROR - Not enough memory for this run ***\n";
    // No status is given, so the default of RunStop, failure, applies.
    return finish_run_stop(RunStop{"Out of memory"});
  }
}

}  // namespace vesk
