// The recording of a plot: started by PLOTOPEN, forgotten by PLOTCLOSE.
#include "plot/plot_recording.hpp"

#include <string>

#include "console/layout.hpp"

namespace vesk {

void PlotRecording::open() {
  close();
  open_ = true;
}

void PlotRecording::copy_to(std::ostream& out) const {
  std::istringstream recorded(lines_.str());
  std::string line;
  while (std::getline(recorded, line)) {
    std::size_t n = line.find_last_not_of(' ');
    line.resize(n == std::string::npos ? 1 : n + 1, ' ');
    write_line(out, "(A)", line);
  }
}

void PlotRecording::close() {
  lines_.str(std::string());
  lines_.clear();
  open_ = false;
}

}  // namespace vesk
