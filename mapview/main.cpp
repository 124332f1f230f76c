// RHOVIEW: crystal structure Fourier map drawing program.
#include <iostream>
#include <new>

#include "base/run_stop.hpp"
#include "mapview/rhoview.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  try {
    vesk::rhoview_main(args, std::cin, std::cout);
    return vesk::finish_run_stop(vesk::RunStop{"", vesk::StopStatus::normal});
  } catch (const vesk::RunStop& stop) {
    return vesk::finish_run_stop(stop);
  } catch (const std::bad_alloc&) {
    std::cout << " *** ERROR - Not enough memory for this run ***\n";
    return vesk::finish_run_stop(vesk::RunStop{"Out of memory"});
  }
}
