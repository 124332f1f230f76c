// The map viewer RHOVIEW: start-up and command loop.
#pragma once
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace vesk {

// Runs RHOVIEW on the given command line with the keyboard and console
// streams; returns at the end of the run (Q) and throws RunStop for every
// other end.
void rhoview_main(const std::vector<std::string>& args, std::istream& keyboard, std::ostream& console);

}  // namespace vesk
