// I/O unit numbers of the run: which are in use, and the file each one names.
#pragma once
#include <map>
#include <string>

namespace vesk {

// Unit numbers are how the console messages name files (IOERR, the macro
// units from 30 and 40, hardcopy from 50); the files themselves are owned by
// the code that opened them. The keyboard is unit 5 and the console unit 6.
class UnitTable {
 public:
  UnitTable();
  bool in_use(int unit) const { return names_.count(unit) != 0; }
  void claim(int unit, std::string file_name) { names_[unit] = std::move(file_name); }
  void release(int unit) { names_.erase(unit); }
  // The name of the file open on a unit (what INQUIRE NAME gives), or "".
  std::string name(int unit) const;

 private:
  std::map<int, std::string> names_;
};

// First free unit from a start value; a start below 11 or above 90 becomes 11.
void FREEUNIT(const UnitTable& units, int& unit);

}  // namespace vesk
