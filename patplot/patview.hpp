// The pattern plotter PATVIEW: start-up and command loop.
#pragma once
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace vesk {

// Runs PATVIEW on the given command line with the keyboard and console
// streams; returns normally at the end of the run (X) and throws RunStop
// for every other end.
void patview_main(const std::vector<std::string>& args, std::istream& keyboard, std::ostream& console);

}  // namespace vesk
