// The records of the map's phase that the map viewer reads from the experiment.
#include "mapview/phase_records.hpp"

#include <string>
#include <string_view>

#include "console/layout.hpp"
#include "experiment/record_error.hpp"
#include "experiment/summary.hpp"

namespace vesk {

// A nonzero return from READEXP counts as zero atoms, while a record that is found but has no
// readable integer in its first five columns goes to RECERR.
int atom_count(RecordStore& store, int exp_unit, int phase, std::ostream& console) {
  const std::string key = PHASEKEY(phase) + " NATOM";
  std::string data(68, ' ');
  if (store.READEXP(exp_unit, std::string_view(key), data) != 0) return 0;
  int natom = 0;
  if (!read_layout(data, "(I5)", natom)) RECERR(key, console);
  return natom;
}

void read_phase_facts(RecordStore& store, int exp_unit, MapFacts& facts, std::ostream& out) {
  facts.PHASETYP = PHASESUM(store, exp_unit);
  std::string data(68, ' ');
  const std::string four = "  FOUR CDAT1";
  // The tests run left to right: the layout is applied only after a successful read, and PHASENO
  // is range-checked only once parsed from columns 12 and 13. This comes first because both cell
  // keys below are built from PHASENO.
  if (store.READEXP(exp_unit, std::string_view(four), data) != 0 ||
      !read_layout(data, "(11X,I2)", facts.PHASENO) || facts.PHASENO < 1 || facts.PHASENO > 9)
    RECERR(four, out);
  const std::string abc = PHASEKEY(facts.PHASENO) + "ABC   ";
  if (store.READEXP(exp_unit, std::string_view(abc), data) != 0 || !read_layout(data, "(3F10.0)", facts.CELLABC))
    RECERR(abc, out);
  const std::string ang = PHASEKEY(facts.PHASENO) + "ANGLES";
  if (store.READEXP(exp_unit, std::string_view(ang), data) != 0 || !read_layout(data, "(3F10.0)", facts.CELLANG))
    RECERR(ang, out);
  // A cell that is not one would give a plot matrix of NaNs.
  for (int i = 0; i < 3; ++i) {
    // Negated ranges also refuse a NaN, which fails every comparison, and the upper bound stops
    // infinity; an angle of exactly 180 is refused.
    if (!(facts.CELLABC[i] > 0.0f && facts.CELLABC[i] < 1.0e6f)) RECERR(abc, out);
    if (!(facts.CELLANG[i] > 0.0f && facts.CELLANG[i] < 180.0f)) RECERR(ang, out);
  }
}

}  // namespace vesk
