/*
 * Joins the phase prefix and "SG SYM" into a full 12-character key, so the data returned starts
 * with the symbol, and a miss stops in RECERR before anything is decoded.
 */
#include "experiment/space_group_records.hpp"

#include <string>
#include <string_view>

#include "cryst/spacegroup.hpp"
#include "experiment/record_error.hpp"
#include "experiment/summary.hpp"

namespace vesk {

void SGLOAD(RecordStore& store, int exp_unit, int phase, SymmetryOps& ops, std::ostream& console) {
  const std::string key = PHASEKEY(phase) + "SG SYM";
  std::string data(68, ' ');
  if (store.READEXP(exp_unit, std::string_view(key), data) != 0) RECERR(key, console);
  SGDECODE(std::string_view(data).substr(0, 20), ops, console);
}

}  // namespace vesk
