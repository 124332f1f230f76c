// Atom selections as typed: a serial, a range of serials or an atom type.
#pragma once
#include <ostream>
#include <string>
#include <string_view>

namespace vesk {

// What a selection text names.
enum class SelKind { kSerial = 0, kRange = 1, kType = 2, kInvalid = 3 };

struct AtomSelection {
  SelKind kind = SelKind::kInvalid;
  int first = 0;
  int last = 0;
  std::string type = std::string(8, ' ');  // upper case, for kind kType
};

// Parses a selection: one serial ("3"), a range ("3:7"), or an atom type
// ("FE"; a word starting with C, S or T is always a type). Errors are written
// on the console after a line with the selection.
AtomSelection ATSEL(std::string_view selection, std::ostream& console);

}  // namespace vesk
