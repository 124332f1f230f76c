/*
 * One map from unit to file name also serves as the in-use record FREEUNIT searches.
 */
#include "files/units.hpp"

namespace vesk {

UnitTable::UnitTable() {
  names_[5] = "stdin";
  names_[6] = "stdout";
}

std::string UnitTable::name(int unit) const {
  auto it = names_.find(unit);
  return it == names_.end() ? std::string() : it->second;
}

void FREEUNIT(const UnitTable& units, int& unit) {
  // The range limits only the start: with 90 taken, the search goes on to 91.
  if (unit < 11 || unit > 90) unit = 11;
  while (units.in_use(unit)) ++unit;
}

}  // namespace vesk
