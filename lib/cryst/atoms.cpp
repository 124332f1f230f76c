// Atom records of a phase: reading, rewriting, selecting and listing them.
#include "cryst/atoms.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "console/layout.hpp"
#include "cryst/sitesym.hpp"
#include "cryst/spacegroup.hpp"
#include "experiment/summary.hpp"

namespace vesk {

namespace impl {
namespace {

std::string fixed(std::string_view s, std::size_t n) {
  std::string t(s.substr(0, std::min(n, s.size())));
  t.resize(n, ' ');
  return t;
}

std::string_view trimmed(std::string_view s) {
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

// The characters of a flag text as separate one-character items, for the
// layouts that write them with a repeated A.
std::vector<std::string_view> chars(const std::string& s) {
  // The items are views into s, so s must outlive them. A temporary will do only when the items
  // are used up in the same statement.
  std::vector<std::string_view> v;
  for (std::size_t i = 0; i < s.size(); ++i) v.push_back(std::string_view(s).substr(i, 1));
  return v;
}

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
[[noreturn]] void record_error(std::ostream& console, std::string_view key) { RECERR(trimmed(key), console); }

// The key of the record that follows record A of the same atom (B or M).
std::string sibling_key(std::string_view key_a, char letter) {
  // Padding to 12 first makes index 11 valid even for a short key; that last character is the
  // record letter.
  std::string k = fixed(key_a, 12);
  k[11] = letter;
  return k;
}

bool is_cst(char c) { return c == 'C' || c == 'S' || c == 'T' || c == 'c' || c == 's' || c == 't'; }

}  // namespace
}  // namespace impl

std::string atom_key(int phase, int phase_type, int serial) {
  if (phase_type == 4) {
    // Four upper-case hex digits: a serial of up to 65535.
    char hex[8];
    // Serial 300 becomes "012C". The clamp keeps the text at four digits, so serials above 65535
    // would all share the key of FFFF.
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(std::clamp(serial, 0, 0xFFFF)));
    return PHASEKEY(phase) + "AT" + hex;
  }
  // The serial is right-aligned in three columns: 7 gives "  7A". The closing A is the letter that
  // sibling_key replaces to reach the B and M records.
  return format_layout("(A,A,I3,A)", PHASEKEY(phase), "AT", serial, "A");
}

int ATREAD(RecordStore& store, int unit, std::string_view key_a, Atom& atom, std::ostream& console) {
  const std::string key = impl::fixed(key_a, 12);
  std::string data(68, ' ');
  // Only a missing A record means that there is no such atom, and atom is then left unchanged. A
  // record that exists but can't be read ends in record_error, which doesn't return.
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
  // The flags in columns 63 to 66 are read and stored before anisotropic() is asked, because its
  // answer decides whether six displacement values or one are read from the same record.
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

// This kind of atom keeps everything in one record, so there is no B record to fetch, and uiso is
// read along with the coordinates.
int ATREAD4(RecordStore& store, int unit, std::string_view key, Atom4& atom, std::ostream& console) {
  const std::string k = impl::fixed(key, 12);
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
  // Returning 1 is the normal result for an atom without a moment; ATLIST uses it to tell magnetic
  // atoms from the rest.
  if (store.READEXP(unit, std::string_view(key), data) != 0) return 1;
  auto fl = impl::one_char_fields<2>();
  std::array<float, 6>& m = moment.m;
  bool ok;
  // Column 41 tells the two layouts apart. Here it holds the first flag; in the other layout it
  // falls inside the number field of m[3], which spans columns 37 to 46.
  if (data[40] == 'M') {
    ok = read_layout(data, "(3F10.5,10X,2A)", m[0], m[1], m[2], fl);
    // This layout stores only the three components, so length and angles are worked out here. For
    // (1, 1, 0) the length is 1.414, m[4] is 90 degrees and m[5] is 45.
    const float len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    m[3] = len;
    // Rounding can push the ratio just past 1, where the arc cosine is NaN; the clamp prevents
    // that. A zero moment skips the division.
    m[4] = len == 0.0f ? 0.0f : ACOSD(std::clamp(m[2] / len, -1.0f, 1.0f));
    m[5] = m[0] == 0.0f ? 0.0f : ATAN2D(m[1], m[0]);
  } else {
    ok = read_layout(data, "(3F10.5,2(2X,A1),3F10.0)", m[0], m[1], m[2], fl[0], fl[1], m[3], m[4], m[5]);
  }
  if (!ok) impl::record_error(console, key);
  moment.flags = impl::joined(fl);
  return 0;
}

void ATWRITE(RecordStore& store, int unit, std::string_view key_a, const Atom& atom) {
  const std::string key = impl::fixed(key_a, 12);
  // The layout writes the multiplicity with I4, so the float is rounded to an integer first; a
  // plain cast would turn 3.9999 into 3.
  const long long mult = std::lround(atom.mult);
  store.WRITEXP(unit, key,
                format_layout("(2X,A,4F10.6,A,I4,1X,3A)", impl::fixed(atom.type, 8), atom.xyz, atom.frac,
                              impl::fixed(atom.name, 8), mult, impl::chars(impl::fixed(atom.aflags, 3))));
  // uf holds views into this string and is used in later statements, so the padded flags need a
  // name here. The A record above can use a temporary because its views end with the call.
  const std::string uflags = impl::fixed(atom.uflags, 4);
  const std::vector<std::string_view> uf = impl::chars(uflags);
  // Both forms put the flags in columns 63 to 66, where ATREAD looks for them: 60 + 2 columns come
  // first in one, 10 + 50 + 2 in the other.
  const std::string b = atom.anisotropic() ? format_layout("(6F10.6,2X,4A)", atom.disp, uf)
                                           : format_layout("(F10.6,50X,2X,4A)", atom.disp[0], uf);
  store.WRITEXP(unit, impl::sibling_key(key, 'B'), b);
}

AtomSelection ATSEL(std::string_view selection, std::ostream& console) {
  AtomSelection sel;
  if (selection.empty() || selection[0] == ' ') return sel;
  const std::string_view word = selection.substr(0, std::min(selection.find(' '), selection.size()));
  // Echoes the selection, then the message, and hands back a fresh kInvalid result, so no
  // half-filled selection gets out.
  auto fail = [&](const char* message) {
    write_line(console, "(1X,A)", impl::trimmed(selection));
    write_line(console, "(A)", message);
    return AtomSelection{};
  };
  if (word.size() > 12) return fail(" *** Atom definition too long - ERROR ***");

  // A side is a number when it reads as one and does not start with C, S or T
  // (which the number reader would take for a sine, cosine or tangent).
  auto number = [](std::string_view w, float& n) {
    if (!w.empty() && impl::is_cst(w[0])) return false;
    const NumParse p = NUMPARSE(w, 0, 0.0f);
    n = p.value;
    return !p.error;
  };

  const std::size_t colon = word.find(':');
  if (colon == std::string_view::npos) {
    float n = 0;
    if (!number(word, n)) {
      std::string up(word);
      UPCASE(up);
      // Padding to eight characters lets ATLIST compare the type with a record's eight-character
      // type by plain equality: "fe" becomes "FE" and six blanks.
      sel.type = impl::fixed(up, 8);
      sel.kind = SelKind::kType;
      return sel;
    }
    if (n < 1.0f) return fail(" *** Atom serial no. too small - ERROR ***");
    if (n >= 65536.0f) return fail(" *** Atom serial no. too large - ERROR ***");
    sel.kind = SelKind::kSerial;
    sel.first = sel.last = static_cast<int>(n);
    return sel;
  }
  float a = 0, b = 0;
  const bool ok_a = number(word.substr(0, colon), a);
  const bool ok_b = number(word.substr(colon + 1), b);
  if (!ok_a || !ok_b || !(a > 0.0f) || !(b > 0.0f)) return fail(" *** Invalid atom serial nos. - ERROR ***");
  // Equal ends are allowed, so "5:5" selects one atom.
  if (b < a) return fail(" *** Atom serial nos. in wrong order - ERROR ***");
  if (a >= 65536.0f || b >= 65536.0f) return fail(" *** Atom serial nos. too large - ERROR ***");
  sel.kind = SelKind::kRange;
  sel.first = static_cast<int>(a);
  sel.last = static_cast<int>(b);
  return sel;
}

// Lists the chosen atoms of one phase page by page, and also writes to the store: a listed atom
// whose multiplicity disagrees with its site symmetry is corrected there. Type 4 phases use one
// record per atom and skip both the site symmetry and the moments.
void ATLIST(RecordStore& store, int unit, const std::array<int, 9>& phase_types, int phase, int natom,
            std::string_view selection, const SymmetryOps& ops, Dialogue& dialogue) {
  std::ostream& out = dialogue.console();
  // Must come before the lookup below, since phase_types has nine entries and is indexed by phase
  // - 1.
  if (phase < 1 || phase > 9) return;
  const int ptype = phase_types[phase - 1];
  const std::string_view sel_text = impl::trimmed(selection);
  const bool all = sel_text.empty();
  const bool mag = sel_text == "Mag";
  AtomSelection sel;
  if (!all) {
    // "Mag" goes through ATSEL as well; the separate mag flag is what brings in atoms by their
    // moment.
    sel = ATSEL(selection, out);
    if (sel.kind == SelKind::kInvalid) return;
  }

  auto header = [&] {
    if (mag && (ptype == 2 || ptype == 3)) {
      write_line(out, "(A)", " Ser Name       x     y     z    Site    n  Mx   n  My   n  Mz");
    } else if (ptype == 2 || ptype == 3) {
      write_line(out,
                 "(' SER TYPE    X       Y       Z      FRAC','   NAME    UISO    CODE  STSYM MULT FXU',/,"
                 "'             MX      MY      MZ     MCODE')");
    } else if (ptype == 4) {
      write_line(out, "('   SER TYPE     X       Y       Z     FRAC','     UISO NAME RES  NO GRP  CODE FXU')");
    } else {
      write_line(out, "(' SER TYPE    X       Y       Z      FRAC','   NAME    UISO    CODE  STSYM MULT FXU')");
    }
  };
  auto selected = [&](int k, const std::string& type, bool has_moment) {
    // The range test needs no check of kind. For a type or an empty selection first and last stay
    // 0, and serials start at 1, so it can't match by accident.
    return (sel.kind == SelKind::kType && type == sel.type) || all || (sel.first <= k && k <= sel.last) ||
           (mag && has_moment);
  };

  // The I3 of the record key holds serials up to 999; the hex key of type 4 up to FFFF.
  const int max_serial = ptype == 4 ? 0xFFFF : 999;
  // Counts the lines since the last header. A value above 20 asks for a header before the next
  // row, and 100 also means that no prompt is due, so the first row gets a header without a
  // question.
  int counter = 100;
  int found = 0;
  int listed = 0;
  std::string answer(1, ' ');
  // found counts atoms present, listed or not, so the scan ends at the last atom instead of trying
  // each remaining key. With natom 3 and serials 1, 5 and 9 it stops after 9.
  for (int k = 1; k <= max_serial && found < natom && answer[0] != 'Q'; ++k) {
    const std::string key = atom_key(phase, ptype, k);
    if (ptype == 4) {
      Atom4 a;
      if (ATREAD4(store, unit, key, a, out) != 0) continue;
      ++found;
      if (selected(k, a.type, false)) {
        ++listed;
        if (counter > 20) {
          counter = 1;
          header();
        }
        write_line(out, "(1X,I5,1X,A,5F8.5,1X,A,I4,1X,A2,4X,3A1,1X,3A)", k, a.type, a.xyz, a.frac, a.uiso, a.name,
                   a.mult, a.field, impl::chars(a.flags));
        ++counter;
      }
    } else {
      Atom a;
      if (ATREAD(store, unit, key, a, out) != 0) continue;
      ++found;
      Moment mom;
      // The moment is read before the selection is tested, because "Mag" chooses atoms by having
      // one.
      const bool has_moment = ATMOM(store, unit, key, mom, out) == 0;
      if (selected(k, a.type, has_moment)) {
        ++listed;
        const SiteSymmetry site = SITESYM(a.xyz, ops, out);
        if (counter > 20) {
          counter = 1;
          header();
        }
        if (mag) {
          // The integer before each component is its refinement code; none is kept, so 0.
          write_line(out, "(I4,1X,A,3F6.3,1X,A,3(I2,F6.3))", k, a.name, a.xyz, site.symbol, 0, mom.m[0], 0,
                     mom.m[1], 0, mom.m[2]);
          ++counter;
        } else {
          if (a.anisotropic()) {
            write_line(out, "(1X,I3,1X,A,4F8.5,1X,A,9X,4A,1X,A,I3,1X,3A,/,1X,'U11,U22,U33,U12,U13,U23 =',6F9.5)", k,
                       a.type, a.xyz, a.frac, a.name, impl::chars(a.uflags), site.symbol, site.mult,
                       impl::chars(a.aflags), a.disp);
            // The row has a second line with the six U values. With a moment line too, an atom
            // adds 3, so the counter can go from 20 to 23 but stays well below 100.
            counter += 2;
          } else {
            write_line(out, "(1X,I3,1X,A,4F8.5,1X,A,F8.5,1X,4A,1X,A,I3,1X,3A)", k, a.type, a.xyz, a.frac, a.name,
                       a.disp[0], impl::chars(a.uflags), site.symbol, site.mult, impl::chars(a.aflags));
            ++counter;
          }
          if (has_moment) {
            write_line(out, "(9X,3F8.3,7X,A,3X,A)", mom.m[0], mom.m[1], mom.m[2], mom.flags.substr(0, 1),
                       mom.flags.substr(1, 1));
            ++counter;
          }
        }
        // The experiment keeps the multiplicity the site really has.
        if (a.mult != static_cast<float>(site.mult)) {
          // The row above already shows site.mult, so list and store agree afterwards. ATWRITE
          // replaces the A and B records together; atoms outside the selection keep their old
          // value.
          a.mult = static_cast<float>(site.mult);
          ATWRITE(store, unit, key, a);
        }
      }
    }
    // After 20 lines the counter is 21 and the prompt appears. Setting it to 100 brings a new
    // header with the next row and stops the prompt from repeating while unselected atoms are
    // passed over.
    if (counter > 20 && counter < 100) {
      dialogue.ASKTEXT("Enter <CR> to continue or \"Q\" to quit", 0, answer);
      UPCASE(answer);
      counter = 100;
    }
  }
  // This is also reached when natom is 0, since the loop then never runs.
  if (listed == 0) {
    if (mag) {
      write_line(out, "(A)", " No magnetic atoms were found");
    } else {
      write_line(out, "(A)", std::string(" *** No atoms found for ") + std::string(sel_text) + " - ERROR - ***");
    }
  }
}

}  // namespace vesk
