/*
 * Turns the atoms of the experiment into fixed-column records and back. Outside phase type 4 an
 * atom is spread over records whose keys differ only in the last letter: A for the position, B for
 * the displacement, M for the moment. Callers pass the A key, as atom_key builds it, and the other
 * keys are derived from it. A missing A, M or type 4 record returns 1, while a record whose
 * numbers do not read ends in RECERR.
 */
#include "experiment/atom_records.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/fixed_text.hpp"
#include "console/layout.hpp"
#include "cryst/cellmath.hpp"
#include "experiment/record_error.hpp"
#include "experiment/summary.hpp"

namespace vesk {

namespace impl {
namespace {

// An A item without a width takes it from the string it fills, so each flag needs a string already
// one character long.
template <std::size_t N>
std::array<std::string, N> one_char_fields() {
  std::array<std::string, N> a;
  a.fill(std::string(1, ' '));
  return a;
}

template <std::size_t N>
std::string joined(const std::array<std::string, N>& a) {
  std::string s;
  for (const std::string& c : a) s += c;
  return s;
}

// A record whose numbers do not read belongs to a damaged experiment file:
// name the record and stop, as for any other record with problems.
[[noreturn]] void record_error(std::ostream& console, std::string_view key) { RECERR(key, console); }

// The key of the record that follows record A of the same atom (B or M).
std::string sibling_key(std::string_view key_a, char letter) {
  std::string k = fixed(key_a, 12);
  k[11] = letter;
  return k;
}

}  // namespace
}  // namespace impl

// The views point into flags, so that string must outlive the returned vector.
std::vector<std::string_view> flag_chars(const std::string& flags) {
  std::vector<std::string_view> v;
  for (std::size_t i = 0; i < flags.size(); ++i) v.push_back(std::string_view(flags).substr(i, 1));
  return v;
}

// Both forms put four characters after AT: serial 26 gives "001A" in phase type 4 and " 26A" in
// the others.
std::string atom_key(int phase, int phase_type, int serial) {
  if (phase_type == 4) {
    // Four upper-case hex digits: a serial of up to 65535.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(std::clamp(serial, 0, 0xFFFF)));
    return PHASEKEY(phase) + "AT" + hex;
  }
  return format_layout("(A,A,I3,A)", PHASEKEY(phase), "AT", serial, "A");
}

int ATREAD(RecordStore& store, int unit, std::string_view key_a, Atom& atom, std::ostream& console) {
  const std::string key = fixed(key_a, 12);
  std::string data(68, ' ');
  if (store.READEXP(unit, std::string_view(key), data) != 0) return 1;
  atom.type = std::string(8, ' ');
  atom.name = std::string(8, ' ');
  auto af = impl::one_char_fields<3>();
  if (!read_layout(data, "(2X,A,4F10.0,A,F4.0,1X,3A)", atom.type, atom.xyz[0], atom.xyz[1], atom.xyz[2], atom.frac,
                   atom.name, atom.mult, af))
    impl::record_error(console, key);
  atom.aflags = impl::joined(af);

  // A missing B record reads as blanks: an isotropic atom with Uiso 0.
  const std::string key_b = impl::sibling_key(key, 'B');
  std::string b(68, ' ');
  store.READEXP(unit, std::string_view(key_b), b);
  auto uf = impl::one_char_fields<4>();
  // The flags in columns 63-66 are read first, because anisotropic() then decides whether six
  // displacement values or one are taken.
  bool ok = read_layout(b, "(62X,4A1)", uf);
  atom.uflags = impl::joined(uf);
  if (atom.anisotropic()) {
    ok = ok && read_layout(b, "(6F10.0)", atom.disp);
  } else {
    ok = ok && read_layout(b, "(F10.0)", atom.disp[0]);
    for (int k = 1; k <= 4; ++k) atom.disp[k] = 0.0f;
  }
  if (!ok) impl::record_error(console, key_b);
  return 0;
}

// One record holds the whole atom, so no B record is looked up. The fraction stands before the
// coordinates here, but after them in ATREAD's layout.
int ATREAD4(RecordStore& store, int unit, std::string_view key, Atom4& atom, std::ostream& console) {
  const std::string k = fixed(key, 12);
  std::string data(68, ' ');
  if (store.READEXP(unit, std::string_view(k), data) != 0) return 1;
  atom.type = std::string(8, ' ');
  atom.name = std::string(8, ' ');
  atom.field = std::string(2, ' ');
  auto fl = impl::one_char_fields<6>();
  if (!read_layout(data, "(2X,A8,F6.4,3F8.5,F6.4,A8,A2,I4,6A1)", atom.type, atom.frac, atom.xyz[0], atom.xyz[1],
                   atom.xyz[2], atom.uiso, atom.name, atom.field, atom.mult, fl))
    impl::record_error(console, k);
  atom.flags = impl::joined(fl);
  return 0;
}

int ATMOM(RecordStore& store, int unit, std::string_view key_a, Moment& moment, std::ostream& console) {
  const std::string key = impl::sibling_key(key_a, 'M');
  std::string data(68, ' ');
  if (store.READEXP(unit, std::string_view(key), data) != 0) return 1;
  auto fl = impl::one_char_fields<2>();
  std::array<float, 6>& m = moment.m;
  bool ok;
  // An M in column 41 is itself the first flag and marks the layout that stores components only,
  // so m[3] to m[5] are computed. In the other layout that column lies inside the number for m[3],
  // where no M can stand.
  if (data[40] == 'M') {
    ok = read_layout(data, "(3F10.5,10X,2A)", m[0], m[1], m[2], fl);
    const float len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    m[3] = len;
    // For components (3, 0, 4) the length is 5 and the angle is ACOSD(0.8), about 36.87. The clamp
    // keeps a ratio that rounding pushed past 1 within the arc cosine's domain.
    m[4] = len == 0.0f ? 0.0f : ACOSD(std::clamp(m[2] / len, -1.0f, 1.0f));
    m[5] = m[0] == 0.0f ? 0.0f : ATAN2D(m[1], m[0]);
  } else {
    ok = read_layout(data, "(3F10.5,2(2X,A1),3F10.0)", m[0], m[1], m[2], fl[0], fl[1], m[3], m[4], m[5]);
  }
  if (!ok) impl::record_error(console, key);
  moment.flags = impl::joined(fl);
  return 0;
}

// Writes the A and B records together, in the columns ATREAD expects, and leaves an M record
// alone.
void ATWRITE(RecordStore& store, int unit, std::string_view key_a, const Atom& atom) {
  const std::string key = fixed(key_a, 12);
  const long long mult = std::lround(atom.mult);
  store.WRITEXP(unit, key,
                format_layout("(2X,A,4F10.6,A,I4,1X,3A)", fixed(atom.type, 8), atom.xyz, atom.frac,
                              fixed(atom.name, 8), mult, flag_chars(fixed(atom.aflags, 3))));
  // Needs a name, since uf holds views into it and is used in later statements.
  const std::string uflags = fixed(atom.uflags, 4);
  const std::vector<std::string_view> uf = flag_chars(uflags);
  const std::string b = atom.anisotropic() ? format_layout("(6F10.6,2X,4A)", atom.disp, uf)
                                           : format_layout("(F10.6,50X,2X,4A)", atom.disp[0], uf);
  store.WRITEXP(unit, impl::sibling_key(key, 'B'), b);
}

}  // namespace vesk
