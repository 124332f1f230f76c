// Atom records of a phase: the atom values and reading and rewriting their experiment records.
#pragma once
#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/vec3.hpp"
#include "experiment/record_store.hpp"

namespace vesk {

// An atom of a phase of type 1 to 3: records A (position) and B
// (displacement) of key prefix "CRS" + phase + "  AT" + serial (I3).
// Text fields are blank-padded to their record widths.
struct Atom {
  std::string type = std::string(8, ' ');  // atom type, e.g. "FE+3"
  Vec3 xyz{};                              // fractional coordinates
  float frac = 0;                          // site occupancy
  std::string name = std::string(8, ' ');
  float mult = 0;                          // stored site multiplicity (read as a real)
  std::array<float, 6> disp{};             // Uiso, or U11 U22 U33 U12 U13 U23
  std::string uflags = std::string(4, ' ');  // "I" or "A" and its three refinement flags
  std::string aflags = std::string(3, ' ');  // the A record's three refinement flags
  bool anisotropic() const { return !uflags.empty() && uflags[0] == 'A'; }
};

// An atom of a phase of type 4: one record, key prefix + "AT" + four hex digits.
struct Atom4 {
  std::string type = std::string(8, ' ');
  float frac = 0;
  Vec3 xyz{};
  float uiso = 0;
  std::string name = std::string(8, ' ');
  std::string field = std::string(2, ' ');  // the two-character field after the name
  int mult = 0;
  std::string flags = std::string(6, ' ');  // two groups of three flags
};

// A magnetic moment, record M of an atom of phase type 1 to 3.
struct Moment {
  std::string flags = std::string(2, ' ');
  // Mx, My, Mz, then |M|, the polar angle and the azimuth in degrees for a
  // record marked "M" in data column 41, or three further values otherwise.
  std::array<float, 6> m{};
};

// The key of an atom's first record: "CRS" + phase + "  AT" + serial in I3 + "A"
// (phase types 1-3, serial 1..999), or + serial in four hex digits (type 4).
std::string atom_key(int phase, int phase_type, int serial);

// Reads records A and B. Returns 0 when record A exists, 1 otherwise.
// A record whose numbers cannot be read is reported on the console and stops
// the run (as do the two readers below).
int ATREAD(RecordStore& store, int unit, std::string_view key_a, Atom& atom, std::ostream& console);
// Reads a type-4 atom; 0 when found.
int ATREAD4(RecordStore& store, int unit, std::string_view key, Atom4& atom, std::ostream& console);
// Reads record M (key_a with its last letter M); 0 when present.
int ATMOM(RecordStore& store, int unit, std::string_view key_a, Moment& moment, std::ostream& console);
// Rewrites records A and B (multiplicity written as an integer).
void ATWRITE(RecordStore& store, int unit, std::string_view key_a, const Atom& atom);

// The characters of a flag text as separate one-character items, for the
// record and listing layouts that write them with a repeated A.
std::vector<std::string_view> flag_chars(const std::string& flags);

}  // namespace vesk
