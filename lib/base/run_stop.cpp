#include "base/run_stop.hpp"

#include <cstdio>
#include <iostream>

namespace vesk {

void run_stop(std::string text, StopStatus status) { throw RunStop{std::move(text), status}; }

int finish_run_stop(const RunStop& stop) {
  std::cout.flush();
  if (!stop.text.empty()) std::cerr << "STOP " << stop.text << " statement executed\n";
  std::cerr.flush();
  return static_cast<int>(stop.status);
}

}  // namespace vesk
