// The pattern plotter PATVIEW: start-up and command loop.
#pragma once
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "plot/plotter.hpp"

namespace vesk {

// Runs PATVIEW on the given command line with the keyboard and console
// streams; returns normally at the end of the run (X) and throws RunStop
// for every other end. `devices` are the screen devices of the plots (tests
// use "/null").
void patview_main(const std::vector<std::string>& args, std::istream& keyboard, std::ostream& console,
                  const ScreenDevices& devices = {});

}  // namespace vesk
