// The recording of a plot: started by PLOTOPEN, forgotten by PLOTCLOSE.
#include "plot/plot_recording.hpp"

#include <string>
#include <string_view>

#include "console/layout.hpp"

namespace vesk {

void PlotRecording::open() {
  close();
  open_ = true;
}

void PlotRecording::copy_to(std::ostream& out) const {
  // The recorded lines were made by the layout formatter; they go to the
  // file as they stand, a run of unchanged lines in one write. Only a line
  // that ends in blanks (or is empty) is written on its own, trimmed.
  const std::string_view recorded = lines_.view();
  std::size_t run = 0;  // first line not yet written
  std::size_t from = 0;
  while (from < recorded.size()) {
    std::size_t end = recorded.find('\n', from);
    const bool last = end == std::string_view::npos;
    if (last) end = recorded.size();
    const std::string_view line = recorded.substr(from, end - from);
    if (last || line.empty() || line.back() == ' ') {
      out.write(recorded.data() + run, static_cast<std::streamsize>(from - run));
      std::size_t n = line.find_last_not_of(' ');
      write_line(out, "(A)", n == std::string_view::npos ? std::string_view(" ") : line.substr(0, n + 1));
      run = end + 1;
    }
    from = end + 1;
  }
  if (run < recorded.size()) out.write(recorded.data() + run, static_cast<std::streamsize>(recorded.size() - run));
}

void PlotRecording::close() {
  lines_.str(std::string());
  lines_.clear();
  open_ = false;
}

}  // namespace vesk
