#include "patplot/patview.hpp"

#include "console/dialogue.hpp"
#include "console/layout.hpp"
#include "console/listing.hpp"
#include "console/run_stop.hpp"
#include "experiment/record_store.hpp"
#include "experiment/startup.hpp"
#include "experiment/summary.hpp"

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
  out << last << '\n';
  int n = 0;
  if (!read_layout(last, "(9X,I3)", n)) n = 0;
  return n + 1;
}

void help(std::ostream& out) {
  out << " PATVIEW Commands:\n"
         "  <?> - Type this help listing\n"
         "  B   - Toggle background subtraction control\n"
         "  C   - Toggle cursor control\n"
         "  D   - Difference curve toggle\n"
         "  H n - Read powder histogram \"n\"\n"
         "  I   - I/Io or I on Y-axis toggle\n"
         "  L   - List histogram titles & plot options\n"
         "  M   - Mark reflection positions toggle\n"
         "  N   - Read next powder histogram\n"
         "  O   - Toggle the observed point plotting mode\n"
         "  P   - Plot histogram\n"
         "  R   - Plot radial distribution functions\n"
         "  S   - Set initial plot ranges toggle\n"
         "  T   - D-spacing or TOF/2-theta on X-axis toggle\n"
         "  X   - Exit from PATVIEW\n";
}

}  // namespace

void patview_main(const std::vector<std::string>& args, std::istream& keyboard, std::ostream& out) {
  UnitTable units;
  Dialogue dialogue(keyboard, out, units);
  RecordStore store(units, out);
  Startup st = STRTRN("PATVIEW", "READ", "TERM", args, dialogue, store);
  Listing listing(out);
  listing.BANNER(st.list_unit, "PATVIEW", "Powder pattern plotting program", PROGDATE(args));
  history_line(store, st.exp_unit, listing, out);
  std::string descr(68, ' ');
  store.READEXP(st.exp_unit, std::string_view("      DESCR "), descr);
  const std::string title = descr.substr(2, 66);
  int nhst = 0;
  std::vector<std::string> codes;
  HISTSUM(store, st.exp_unit, nhst, codes);
  write_line(out, "(' Experiment title:',/,10X,A)", title);

  std::string command(1, ' ');
  int mode = 1;
  while (command != "X") {
    dialogue.ASKTEXT("Enter command (<?>,B,C,D,H,I,L,M,N,O,P,R,S,T,X)", mode, command);
    mode = 1;
    UPCASE(command);
    const char c = command[0];
    if (c == 'X') break;
    if (c == '?' || c == ' ') {
      help(out);
    } else {
      out << " *** Illegal option - " << c << " - try again ***\n";
      mode = 0;
      dialogue.discard_pending();
      help(out);
    }
  }
}

}  // namespace vesk
