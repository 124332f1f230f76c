// Choosing the powder histogram to plot: the H and N commands' questions and steps.
#include "patplot/histogram_choice.hpp"

#include <algorithm>

#include "console/layout.hpp"
#include "patplot/histogram_records.hpp"

namespace vesk {


// The range check sits inside the loop, so a returned number can index a list of nhst codes as n -
// 1. nhst must be at least 1, or no answer would ever end the loop.
int ASKHIST(Dialogue& dialogue, int nhst) {
  std::ostream& out = dialogue.console();
  int mode = 1;
  int n = 0;
  while (true) {
    dialogue.ASKINT(" Enter histogram number", mode, n);
    mode = 0;
    if (n >= 1 && n <= nhst) break;
    write_line(out, "(' Histogram number out of range')");
  }
  write_line(out, "(' New histogram selected')");
  return n;
}

int PICKPOWDER(Dialogue& dialogue, int nhst, const std::vector<std::string>& codes) {
  std::ostream& out = dialogue.console();
  // The count is cut to the length of the code list, so codes[n - 1] below stays inside it for
  // every number ASKHIST lets through.
  nhst = std::min(nhst, static_cast<int>(codes.size()));
  // A number typed after H answers no question here; it is not a command either.
  if (nhst <= 0) {
    write_line(out, "(' No histograms in this experiment')");
    dialogue.discard_pending();
    return 0;
  }
  if (std::none_of(codes.begin(), codes.begin() + nhst, [](const std::string& c) { return code_char(c, 1) == 'P'; })) {
    write_line(out, "(' No powder histograms in this experiment')");
    dialogue.discard_pending();
    return 0;
  }
  while (true) {
    const int n = ASKHIST(dialogue, nhst);
    if (code_char(codes[n - 1], 1) == 'P') return n;
    // ASKHIST has already printed its "selected" line by now, so a refused single-crystal
    // histogram shows both messages.
    write_line(out, "(' Not a powder histogram - try again')");
  }
}

int NEXTHIST(std::ostream& out, int nhst, const std::vector<std::string>& codes, int current) {
  nhst = std::min(nhst, static_cast<int>(codes.size()));
  if (nhst <= 0) return 0;
  int c = current;
  // At most nhst steps are taken, so a list in which every code ends in '*' still ends the search.
  for (int step = 0; step < nhst; ++step) {
    if (c >= nhst) {
      write_line(out, "(' **** No more histograms available ****')");
      c = 1;
    } else {
      // A negative current counts as none yet, and the step leads to histogram 1.
      c = std::max(c, 0) + 1;
    }
    // Only '*' is passed over; a histogram still waiting for preparation, such as PNTR, is a valid
    // stop.
    if (code_char(codes[c - 1], 4) != '*') break;
  }
  return c;
}

int NEXTPOWDER(std::ostream& out, int nhst, const std::vector<std::string>& codes, int current) {
  nhst = std::min(nhst, static_cast<int>(codes.size()));
  int c = current;
  // Every call moves on by at least one histogram, so nhst calls go round the whole list. With no
  // histograms the loop body never runs and codes is not indexed.
  for (int step = 0; step < nhst; ++step) {
    c = NEXTHIST(out, nhst, codes, c);
    if (code_char(codes[c - 1], 1) == 'P') return c;
  }
  return 0;
}

}  // namespace vesk
