// A powder histogram loaded as the pattern plotter loads it: the experiment
// and the profile file come from one input, split at kPartSeparator; every
// histogram the experiment lists (up to three) is described and loaded.
#include <sstream>
#include <string>
#include <vector>

#include "console/dialogue.hpp"
#include "console/layout.hpp"
#include "base/run_stop.hpp"
#include "experiment/record_store.hpp"
#include "experiment/startup.hpp"
#include "experiment/summary.hpp"
#include "fuzz_support.hpp"
#include "patplot/histogram_loader.hpp"

using namespace vesk;

namespace {

void run(std::string_view input) {
  auto [exp, profile] = fuzz::split(input, fuzz::kPartSeparator);
  fuzz::write_file("ABC.EXP", exp);
  UnitTable units;
  std::istringstream keyboard;
  std::ostringstream con;
  Dialogue dialogue(keyboard, con, units);
  RecordStore store(units, con);
  int exp_unit = 0;
  if (OPNEXP("READ", "ABC.EXP", exp_unit, store, dialogue) != 0) return;
  std::string descr(68, ' ');
  store.READEXP(exp_unit, std::string_view("      DESCR "), descr);
  const std::string title = descr.substr(2, 66);
  int nhst = 0;
  std::vector<std::string> codes;
  HISTSUM(store, exp_unit, nhst, codes);
  nhst = std::min(nhst, kMaxHistograms);
  if (codes.size() < static_cast<std::size_t>(nhst)) codes.resize(nhst, std::string(4, ' '));
  for (std::string& code : codes) code.resize(4, ' ');
  for (int n = 1; n <= nhst; ++n) HISTINFO(store, exp_unit, n, codes[n - 1], con);
  CurrentHistogram hist;
  for (int n = 1; n <= std::min(nhst, 3); ++n) {
    fuzz::write_file(format_layout("(A,I2.2)", "ABC.P", n), profile);
    load_histogram(store, units, exp_unit, n, codes[n - 1], title, hist, con);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::run_input(data, size, run);
}
