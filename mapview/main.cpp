// RHOVIEW: crystal structure Fourier map drawing program.
#include <iostream>

#include "base/run_stop.hpp"
#include "mapview/rhoview.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  return vesk::run_to_stop([&] { vesk::rhoview_main(args, std::cin, std::cout); }, "", std::cout);
}
