// The recording of a plot: started by PLOTOPEN, forgotten by PLOTCLOSE.
#include "plot/plot_recording.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "console/layout.hpp"

namespace vesk {

void PlotRecording::open() {
  close();
  open_ = true;
}

namespace {

// Where the first line at or after `from` (a line start) that the file cannot
// take as it stands ends: an empty line or one ending in a blank. npos when
// every line to the end passes.
std::size_t next_blank_end(std::string_view s, std::size_t from) {
  if (from == 0 && !s.empty() && s[0] == '\n') return 0;
  std::size_t k = std::max<std::size_t>(from, 1);
  // Nearly every line of a plot passes: blocks are looked at whole first,
  // which the compiler does many characters at a time.
  constexpr std::size_t kBlock = 64;
  for (; k + kBlock <= s.size(); k += kBlock) {
    unsigned char hits = 0;
    for (std::size_t i = k; i < k + kBlock; ++i) {
      const unsigned char c = static_cast<unsigned char>(s[i]), before = static_cast<unsigned char>(s[i - 1]);
      hits |= static_cast<unsigned char>((c == '\n') & ((before == ' ') | (before == '\n')));
    }
    if (hits != 0) break;
  }
  for (; k < s.size(); ++k)
    if (s[k] == '\n' && (s[k - 1] == ' ' || s[k - 1] == '\n')) return k;
  return std::string_view::npos;
}

// A recorded line without its trailing blanks; a blank line keeps one.
void write_trimmed(std::ostream& out, std::string_view line) {
  const std::size_t n = line.find_last_not_of(' ');
  write_line(out, "(A)", n == std::string_view::npos ? std::string_view(" ") : line.substr(0, n + 1));
}

}  // namespace

void PlotRecording::copy_to(std::ostream& out) const {
  // The recorded lines were made by the layout formatter; they go to the
  // file as they stand, a run of unchanged lines in one write. Only a line
  // that ends in blanks (or is empty) is written on its own, trimmed, and so
  // is a last line without its line end.
  const std::string_view recorded = lines_;
  std::size_t run = 0;  // first character not yet written
  for (std::size_t end = next_blank_end(recorded, 0); end != std::string_view::npos;
       end = next_blank_end(recorded, end + 1)) {
    const std::size_t begin = end == 0 ? 0 : recorded.rfind('\n', end - 1) + 1;
    out.write(recorded.data() + run, static_cast<std::streamsize>(begin - run));
    write_trimmed(out, recorded.substr(begin, end - begin));
    run = end + 1;
  }
  if (run == recorded.size()) return;
  const std::size_t last = recorded.back() == '\n' ? recorded.size() : recorded.rfind('\n') + 1;
  out.write(recorded.data() + run, static_cast<std::streamsize>(last - run));
  if (last < recorded.size()) write_trimmed(out, recorded.substr(last));
}

void PlotRecording::close() {
  // A long plot's recording is hundreds of kilobytes: its room is kept for
  // the next plot, as the drawing's is, rather than taken afresh from the
  // kernel page by page.
  lines_.clear();
  open_ = false;
}

}  // namespace vesk
