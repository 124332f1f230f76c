#include "patplot/patview.hpp"

#include <string_view>

#include "console/dialogue.hpp"
#include "console/layout.hpp"
#include "console/listing.hpp"
#include "base/run_stop.hpp"
#include "experiment/record_store.hpp"
#include "experiment/startup.hpp"
#include "experiment/summary.hpp"
#include "patplot/error_analysis.hpp"
#include "patplot/histogram.hpp"
#include "patplot/histogram_choice.hpp"
#include "patplot/histogram_loader.hpp"
#include "patplot/histogram_records.hpp"
#include "patplot/pattern_plot.hpp"
#include "patplot/plot_options.hpp"
#include "patplot/profile_file.hpp"
#include "patplot/profplot.hpp"
#include "patplot/rdf_plot.hpp"

namespace vesk {

namespace {

// The history line: the last record after "     VERSION" in key order whose
// key is not beyond "    HSTRY999". Returns the next history number.
int history_line(RecordStore& store, int unit, Listing& listing, std::ostream& out) {
  std::string data(68, ' ');
  std::string last;
  if (store.READEXP(unit, std::string_view("     VERSION"), data) == 0) {
    while (true) {
      std::string key(12, ' ');
      if (store.READEXP(unit, key, data) != 0 || key > "    HSTRY999") break;
      last = key + data;
    }
  }
  if (last.empty()) return 1;
  listing.LINECOUNT(6, 1);
  write_line(out, "(A)", last);
  int n = 0;
  if (!read_layout(last, "(9X,I3)", n)) n = 0;
  return n + 1;
}

void help(std::ostream& out) {
  write_line(out,
             "(' PATVIEW Commands:',/,"
             "'  <?> - Type this help listing',/,"
             "'  B   - Toggle background subtraction control',/,"
             "'  C   - Toggle cursor control',/,"
             "'  D   - Difference curve toggle',/,"
             "'  F   - Fit statistics and legend on plot toggle',/,"
             "'  H n - Read powder histogram \"n\"',/,"
             "'  I   - I/Io or I on Y-axis toggle',/,"
             "'  L   - List histogram titles & plot options',/,"
             "'  M   - Mark reflection positions toggle',/,"
             "'  N   - Read next powder histogram',/,"
             "'  O   - Toggle the observed point plotting mode',/,"
             "'  P   - Plot histogram',/,"
             "'  R   - Plot radial distribution functions',/,"
             "'  S   - Set initial plot ranges toggle',/,"
             "'  T   - D-spacing or TOF/2-theta on X-axis toggle',/,"
             "'  X   - Exit from PATVIEW',/,"
             "'  Y   - Square-root intensity scale toggle')");
}

// The two lines that say which way an option is set.
struct Toggle {
  std::string_view on, off;
};

constexpr Toggle kBackground{"(' Background will be subtracted')", "(' Background will not be subtracted')"};
constexpr Toggle kCursor{"(' Cursor will be active')", "(' Cursor will not be active')"};
constexpr Toggle kDifference{"(' Difference curves will be plotted')", "(' Difference curves will not be plotted')"};
constexpr Toggle kNormalise{"(' Intensities will be divided by incident spectrum')",
                            "(' Intensities will not be divided by incident spectrum')"};
constexpr Toggle kMarkers{"(' Reflection positions will be marked')", "(' Reflection positions will not be marked')"};
constexpr Toggle kAskScale{"(' Plot scale will be requested before plot')", "(' Full scale plot will be displayed')"};
// The O command and the L listing word the point marks differently.
constexpr Toggle kPoints{"(' Points will be plotted as \"+\"')", "(' Points will be plotted as \".\"')"};
constexpr Toggle kSqrtScale{"(' Intensities will be plotted on a square-root scale')",
                            "(' Intensities will be plotted on a linear scale')"};
constexpr Toggle kFitLegend{"(' Fit statistics and legend will be shown on plots')",
                            "(' Fit statistics and legend will not be shown on plots')"};
constexpr Toggle kPointsListed{"(' Observed points will be plotted as\"+\"')",
                               "(' Observed points will be plotted as \".\"')"};

void say(std::ostream& out, bool on, const Toggle& t) { write_line(out, on ? t.on : t.off); }

// Flips an option and says how it is now set.
void toggle(std::ostream& out, bool& option, const Toggle& t) {
  option = !option;
  say(out, option, t);
}
void toggle(std::ostream& out, int& option_word, int bit, const Toggle& t) {
  option_word ^= bit;
  say(out, (option_word & bit) != 0, t);
}

// The quantity on the x axis: d-spacing, or the histogram's own x quantity
// by character 3 of its type code (nothing when no histogram has been chosen
// or the code names no known quantity).
void x_axis_line(std::ostream& out, bool dspace, const std::string& code) {
  if (dspace) {
    write_line(out, "(' Plot will use D-spacing in angstroms ')");
    return;
  }
  switch (code.size() > 2 ? code[2] : ' ') {
    case 'T': write_line(out, "(' Plot will use TOF in msec')"); break;
    case 'C': write_line(out, "(' Plot will use 2-theta in deg')"); break;
    case 'E': write_line(out, "(' Plot will use energy in keV')"); break;
    default: break;
  }
}

// Everything the command loop works on for the run.
struct Session {
  Session(RecordStore& st, UnitTable& u, Dialogue& d, Listing& l, Plotter& p, int unit)
      : store(st), units(u), dialogue(d), listing(l), plot(p), exp_unit(unit) {}
  RecordStore& store;
  UnitTable& units;
  Dialogue& dialogue;
  Listing& listing;
  Plotter& plot;
  int exp_unit;
  std::string title = std::string(66, ' ');  // the experiment title
  int nhst = 0;
  std::vector<std::string> codes;
  CurrentHistogram hist;
  PlotOptions options;
  ProfPlot profplot;
  RdfMemory rdf;
};

void list_all(Session& s) {
  std::ostream& out = s.dialogue.console();
  history_line(s.store, s.exp_unit, s.listing, out);
  for (int n = 1; n <= s.nhst; ++n) HISTINFO(s.store, s.exp_unit, n, s.codes[n - 1], out);
  write_line(out, "(1X)");
  const PlotOptions& o = s.options;
  say(out, o.BKGON, kBackground);
  say(out, o.DIFFON, kDifference);
  say(out, o.MARKON, kMarkers);
  say(out, o.NORMON, kNormalise);
  x_axis_line(out, o.DSPACE, s.hist.code);
  say(out, (o.PLOTOPT & kAskScaleBit) != 0, kAskScale);
  say(out, (o.PLOTOPT & kPlusBit) != 0, kPointsListed);
  say(out, (o.PLOTOPT & kCursorBit) != 0, kCursor);
  // Listed only when on, so that the listing of a run that never uses them
  // stays as it always was.
  if (o.SQRTON) say(out, true, kSqrtScale);
  if (o.FITON) say(out, true, kFitLegend);
}

// H and N: choose a histogram and load it when its status allows plotting.
void select_histogram(Session& s, char letter) {
  std::ostream& out = s.dialogue.console();
  int n = 0;
  if (letter == 'H') {
    n = PICKPOWDER(s.dialogue, s.nhst, s.codes);
    if (n == 0) return;  // the experiment has nothing to choose from
  } else {
    n = NEXTPOWDER(out, s.nhst, s.codes, s.hist.number);
    if (n == 0) run_stop("No powder histograms found. PATVIEW terminated.");
  }
  s.hist.code = s.codes[n - 1];
  const char status = s.hist.code[3];
  if (status == ' ' || status == 'D') {
    load_histogram(s.store, s.units, s.exp_unit, n, s.hist.code, s.title, s.hist, out);
  } else {
    write_line(out, "(' Requested histogram not ready for plotting')");
    s.hist.number = 0;
  }
}

// P: the pattern plot and its error analysis.
void plot_pattern(Session& s) {
  if (s.hist.number == 0) {
    write_line(s.dialogue.console(), "(' No histogram selected for plotting - ERROR')");
    return;
  }
  pattern_plot(s.plot, s.dialogue, s.profplot, s.hist, s.options);
  error_analysis_question(s.plot, s.dialogue, s.profplot, s.hist, s.options);
}

// R: the radial distribution functions, which need calculated intensities.
void plot_radial(Session& s) {
  if (!s.hist.CALCOK) {
    write_line(s.dialogue.console(),
               "(' Radial distributions will not be plotted',/,' No calculated intensities available')");
    return;
  }
  radial_distributions(s.plot, s.dialogue, s.profplot, s.hist, s.options, s.rdf);
}

// Carries out one command letter. `command` is the answer as typed (H and N
// blank it, so that the loop goes on); `mode` 0 keeps the rest of the typed
// line from being taken as commands after an illegal one.
void run_command(Session& s, std::string& command, int& mode) {
  std::ostream& out = s.dialogue.console();
  PlotOptions& o = s.options;
  switch (command[0]) {
    case 'B': toggle(out, o.BKGON, kBackground); break;
    case 'C': toggle(out, o.PLOTOPT, kCursorBit, kCursor); break;
    case 'D': toggle(out, o.DIFFON, kDifference); break;
    case 'F': toggle(out, o.FITON, kFitLegend); break;
    case 'I': toggle(out, o.NORMON, kNormalise); break;
    case 'M': toggle(out, o.MARKON, kMarkers); break;
    case 'O': toggle(out, o.PLOTOPT, kPlusBit, kPoints); break;
    case 'S': toggle(out, o.PLOTOPT, kAskScaleBit, kAskScale); break;
    case 'Y': toggle(out, o.SQRTON, kSqrtScale); break;
    case 'T':
      o.DSPACE = !o.DSPACE;
      x_axis_line(out, o.DSPACE, s.hist.code);
      break;
    case 'H':
    case 'N':
      select_histogram(s, command[0]);
      command = " ";
      break;
    case 'L': list_all(s); break;
    case 'P': plot_pattern(s); break;
    case 'R': plot_radial(s); break;
    case 'X': break;
    case '?':
    case ' ': help(out); break;
    default:
      write_line(out, "(' *** Illegal option - ',A,' - try again ***')", command);
      mode = 0;
      help(out);
      break;
  }
}

// The experiment's title and its histograms' type codes, as far as the
// plotter can reach them.
void read_histogram_list(Session& s) {
  std::ostream& out = s.dialogue.console();
  std::string descr(68, ' ');
  s.store.READEXP(s.exp_unit, std::string_view("      DESCR "), descr);
  s.title = descr.substr(2, 66);
  HISTSUM(s.store, s.exp_unit, s.nhst, s.codes);
  if (s.nhst > kMaxHistograms) {
    write_line(out, "(' **** The experiment lists',I6,' histograms; only the first',I3,' can be used ****')",
               s.nhst, kMaxHistograms);
    s.nhst = kMaxHistograms;
  }
  if (s.codes.size() < static_cast<std::size_t>(s.nhst)) s.codes.resize(s.nhst, std::string(4, ' '));
  for (std::string& code : s.codes) code.resize(4, ' ');
}

}  // namespace

void patview_main(const std::vector<std::string>& args, std::istream& keyboard, std::ostream& out,
                  const ScreenDevices& devices) {
  UnitTable units;
  Dialogue dialogue(keyboard, out, units);
  RecordStore store(units, out);
  Startup st = STRTRN("PATVIEW", "READ", "TERM", args, dialogue, store);
  Listing listing(out);
  listing.BANNER(st.list_unit, "PATVIEW", "Powder pattern plotting program", PROGDATE(args));
  history_line(store, st.exp_unit, listing, out);
  Plotter plot(dialogue, units, devices);
  Session s(store, units, dialogue, listing, plot, st.exp_unit);
  read_histogram_list(s);
  plot.SCREENOPT(experiment_base_name(units, st.exp_unit));
  write_line(out, "(' Experiment title:',/,10X,A)", s.title);

  std::string command(1, ' ');
  int mode = 1;
  while (command != "X") {
    dialogue.ASKTEXT("Enter command (<?>,B,C,D,H,I,L,M,N,O,P,R,S,T,X,Y,F)", mode, command);
    mode = 1;
    UPCASE(command);
    run_command(s, command, mode);
  }
  plot.PLOTEND();
}

}  // namespace vesk
