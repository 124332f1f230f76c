// The experiment file as the programs meet it: opening and attaching it, the
// summary records, keyed and sequential reads and writes, and the atom readers.
#include <algorithm>
#include <array>
#include <sstream>
#include <string>

#include "console/dialogue.hpp"
#include "console/layout.hpp"
#include "base/run_stop.hpp"
#include "experiment/atom_list.hpp"
#include "experiment/atom_records.hpp"
#include "experiment/record_store.hpp"
#include "experiment/startup.hpp"
#include "experiment/summary.hpp"
#include "fuzz_support.hpp"

using namespace vesk;

namespace {

SymmetryOps p1bar() {
  SymmetryOps s;
  s.ICENTR = 1;
  s.NOPS = 1;
  s.NCENT = 1;
  s.SYMOP[0] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  return s;
}

void run(std::string_view input) {
  fuzz::write_file("F.EXP", input);
  UnitTable units;
  std::ostringstream con;
  // A few answers for ATLIST's pauses; its end stops the run like a closed keyboard.
  std::istringstream keyboard("\n\n\n");
  Dialogue dialogue(keyboard, con, units);
  RecordStore store(units, con);
  int unit = 0;
  if (OPNEXP("SHARED", "F.EXP", unit, store, dialogue) != 0) return;
  const std::array<int, 9> types = PHASESUM(store, unit);
  int nhst = 0;
  std::vector<std::string> codes;
  HISTSUM(store, unit, nhst, codes);

  // Every record in key order, as a listing walks the file.
  std::string key(12, ' '), data(68, ' ');
  for (int i = 0; i < 400 && store.READEXP(unit, key, data) == 0; ++i) {
  }

  for (int phase = 1; phase <= 9; ++phase) {
    const int type = types[phase - 1];
    if (type == 0) continue;
    std::string natom_data(68, ' ');
    int natom = 0;
    if (store.READEXP(unit, PHASEKEY(phase) + " NATOM", natom_data) == 0) read_layout(natom_data, "(I5)", natom);
    const int last = std::clamp(natom, 0, 40);
    for (int serial = 1; serial <= last; ++serial) {
      const std::string k = atom_key(phase, type, serial);
      if (type == 4) {
        Atom4 a4;
        ATREAD4(store, unit, k, a4, con);
      } else {
        Atom a;
        ATREAD(store, unit, k, a, con);
        Moment m;
        ATMOM(store, unit, k, m, con);
      }
    }
    // The selection texts a user could type, taken from the phase's own title.
    std::string sel(68, ' ');
    store.READEXP(unit, PHASEKEY(phase) + "PNAM", sel);
    ATSEL(std::string_view(sel).substr(0, 12), con);
    ATLIST(store, unit, types, phase, natom, "", p1bar(), dialogue);
    ATLIST(store, unit, types, phase, natom, std::string_view(sel).substr(0, 8), p1bar(), dialogue);
  }

  // Writes: a replacement, a new record and a deletion, then read back.
  store.WRITEXP(unit, "     VERSION", "    6");
  store.WRITEXP(unit, "ZZZZFUZZ  01", "new record");
  std::string del = "DELETE";
  store.READEXP(unit, std::string_view("ZZZZFUZZ  01"), del);
  std::string k2(12, ' '), d2(68, ' ');
  store.READEXP(unit, k2, d2);
  store.READEXP(unit, std::string_view("CRS"), d2);
  store.CLOSISAM(unit, "KEEP");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::run_input(data, size, run);
}
