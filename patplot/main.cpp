// PATVIEW: powder pattern plotting program.
#include <iostream>

#include "base/run_stop.hpp"
#include "patplot/patview.hpp"

int main(int argc, char** argv) {
  // The copy starts at argv itself, so element 0 is the program name, not the first option.
  const std::vector<std::string> args(argv, argv + argc);
  return vesk::run_to_stop([&] { vesk::patview_main(args, std::cin, std::cout); }, "PATVIEW terminated successfully", std::cout);
}
