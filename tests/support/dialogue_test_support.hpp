// A dialogue fed by typed lines, for tests of the questions a program asks.
#pragma once
#include <sstream>
#include <string>

#include "console/dialogue.hpp"
#include "files/units.hpp"

namespace vesk::testing {

// What the user types (`in`), what the console shows (`out`), and the
// dialogue between them over the run's unit table.
struct TypedDialogue {
  explicit TypedDialogue(const std::string& typed) : in(typed), d(in, out, units) {}
  std::istringstream in;
  std::ostringstream out;
  UnitTable units;
  Dialogue d;
};

}  // namespace vesk::testing
