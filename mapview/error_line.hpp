// The framed error line every error of the map viewer is written as.
#pragma once
#include <ostream>
#include <string>
#include <string_view>

#include "console/layout.hpp"
#include "base/run_stop.hpp"

namespace vesk {

// One error line: " *** ERROR - " + what + " ***".
inline void error_line(std::ostream& console, const std::string& what) {
  write_line(console, "(3A)", " *** ERROR - ", what, " ***");
}

// The error line, then a run stop with the text naming the routine.
[[noreturn]] inline void refuse(std::ostream& console, const std::string& what, std::string_view stop) {
  error_line(console, what);
  run_stop(std::string(stop));
}

}  // namespace vesk
