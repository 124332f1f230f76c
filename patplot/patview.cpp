#include "patplot/patview.hpp"

#include <string_view>

#include "console/dialogue.hpp"
#include "console/layout.hpp"
#include "console/listing.hpp"
#include "console/run_stop.hpp"
#include "experiment/record_store.hpp"
#include "experiment/startup.hpp"
#include "experiment/summary.hpp"
#include "patplot/error_analysis.hpp"
#include "patplot/histogram.hpp"
#include "patplot/histogram_choice.hpp"
#include "patplot/histogram_loader.hpp"
#include "patplot/pattern_plot.hpp"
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
             "'  X   - Exit from PATVIEW')");
}

// One line that says which way an option is set.
void say(std::ostream& out, bool on, std::string_view on_layout, std::string_view off_layout) {
  write_line(out, on ? on_layout : off_layout);
}

constexpr std::string_view kBackgroundOn = "(' Background will be subtracted')";
constexpr std::string_view kBackgroundOff = "(' Background will not be subtracted')";
constexpr std::string_view kCursorOn = "(' Cursor will be active')";
constexpr std::string_view kCursorOff = "(' Cursor will not be active')";
constexpr std::string_view kDiffOn = "(' Difference curves will be plotted')";
constexpr std::string_view kDiffOff = "(' Difference curves will not be plotted')";
constexpr std::string_view kNormOn = "(' Intensities will be divided by incident spectrum')";
constexpr std::string_view kNormOff = "(' Intensities will not be divided by incident spectrum')";
constexpr std::string_view kMarkOn = "(' Reflection positions will be marked')";
constexpr std::string_view kMarkOff = "(' Reflection positions will not be marked')";
constexpr std::string_view kScaleOn = "(' Plot scale will be requested before plot')";
constexpr std::string_view kScaleOff = "(' Full scale plot will be displayed')";
constexpr std::string_view kDspacing = "(' Plot will use D-spacing in angstroms ')";

// The histogram's own x quantity, by character 3 of its type code; nothing
// when no histogram has been chosen or the code names no known quantity.
void x_unit_line(std::ostream& out, const std::string& code) {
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
  say(out, o.BKGON, kBackgroundOn, kBackgroundOff);
  say(out, o.DIFFON, kDiffOn, kDiffOff);
  say(out, o.MARKON, kMarkOn, kMarkOff);
  say(out, o.NORMON, kNormOn, kNormOff);
  if (o.DSPACE)
    write_line(out, kDspacing);
  else
    x_unit_line(out, s.hist.code);
  say(out, (o.PLOTOPT & kAskScaleBit) != 0, kScaleOn, kScaleOff);
  say(out, (o.PLOTOPT & kPlusBit) != 0, "(' Observed points will be plotted as\"+\"')",
      "(' Observed points will be plotted as \".\"')");
  say(out, (o.PLOTOPT & kCursorBit) != 0, kCursorOn, kCursorOff);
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
  std::string descr(68, ' ');
  store.READEXP(st.exp_unit, std::string_view("      DESCR "), descr);
  s.title = descr.substr(2, 66);
  HISTSUM(store, st.exp_unit, s.nhst, s.codes);
  if (s.nhst > kMaxHistograms) {
    write_line(out, "(' **** The experiment lists',I6,' histograms; only the first',I3,' can be used ****')",
               s.nhst, kMaxHistograms);
    s.nhst = kMaxHistograms;
  }
  if (s.codes.size() < static_cast<std::size_t>(s.nhst)) s.codes.resize(s.nhst, std::string(4, ' '));
  for (std::string& code : s.codes) code.resize(4, ' ');
  plot.SCREENOPT(experiment_base_name(units, st.exp_unit));
  write_line(out, "(' Experiment title:',/,10X,A)", s.title);

  PlotOptions& o = s.options;
  CurrentHistogram& hist = s.hist;
  std::string command(1, ' ');
  int mode = 1;
  while (command != "X") {
    dialogue.ASKTEXT("Enter command (<?>,B,C,D,H,I,L,M,N,O,P,R,S,T,X)", mode, command);
    mode = 1;
    UPCASE(command);
    const char c = command[0];
    switch (c) {
      case 'B':
        o.BKGON = !o.BKGON;
        say(out, o.BKGON, kBackgroundOn, kBackgroundOff);
        break;
      case 'C':
        o.PLOTOPT ^= kCursorBit;
        say(out, (o.PLOTOPT & kCursorBit) != 0, kCursorOn, kCursorOff);
        break;
      case 'D':
        o.DIFFON = !o.DIFFON;
        say(out, o.DIFFON, kDiffOn, kDiffOff);
        break;
      case 'I':
        o.NORMON = !o.NORMON;
        say(out, o.NORMON, kNormOn, kNormOff);
        break;
      case 'M':
        o.MARKON = !o.MARKON;
        say(out, o.MARKON, kMarkOn, kMarkOff);
        break;
      case 'O':
        o.PLOTOPT ^= kPlusBit;
        say(out, (o.PLOTOPT & kPlusBit) != 0, "(' Points will be plotted as \"+\"')",
            "(' Points will be plotted as \".\"')");
        break;
      case 'S':
        o.PLOTOPT ^= kAskScaleBit;
        say(out, (o.PLOTOPT & kAskScaleBit) != 0, kScaleOn, kScaleOff);
        break;
      case 'T':
        o.DSPACE = !o.DSPACE;
        if (o.DSPACE)
          write_line(out, kDspacing);
        else
          x_unit_line(out, hist.code);
        break;
      case 'H':
      case 'N':
        select_histogram(s, c);
        command = " ";
        break;
      case 'L':
        list_all(s);
        break;
      case 'P':
        if (hist.number != 0) {
          pattern_plot(plot, dialogue, s.profplot, hist, o);
          error_analysis_question(plot, dialogue, s.profplot, hist, o);
        } else {
          write_line(out, "(' No histogram selected for plotting - ERROR')");
        }
        break;
      case 'R':
        if (hist.CALCOK) {
          radial_distributions(plot, dialogue, s.profplot, hist, o, s.rdf);
        } else {
          write_line(out, "(' Radial distributions will not be plotted',/,' No calculated intensities available')");
        }
        break;
      case 'X':
        break;
      case '?':
      case ' ':
        help(out);
        break;
      default:
        write_line(out, "(' *** Illegal option - ',A,' - try again ***')", command);
        mode = 0;  // the rest of the typed line is not taken as commands
        help(out);
        break;
    }
  }
  plot.PLOTEND();
}

}  // namespace vesk
