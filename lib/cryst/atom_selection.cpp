/*
 * Turns a typed atom selection into a serial, a range of serials or an atom type. ATSEL looks at
 * the first word only: a colon makes it a range, otherwise a readable number is a serial and other
 * text is a type. Each side must pass its limits before it is stored as an integer.
 */
#include "cryst/atom_selection.hpp"

#include <algorithm>

#include "base/fixed_text.hpp"
#include "console/dialogue.hpp"
#include "console/layout.hpp"

namespace vesk {

namespace {

bool is_cst(char c) { return c == 'C' || c == 'S' || c == 'T' || c == 'c' || c == 's' || c == 't'; }

}  // namespace

AtomSelection ATSEL(std::string_view selection, std::ostream& console) {
  AtomSelection sel;
  // A blank start gives kInvalid with no message, so the caller can't count on an error having
  // been shown.
  if (selection.empty() || selection[0] == ' ') return sel;
  const std::string_view word = selection.substr(0, std::min(selection.find(' '), selection.size()));
  auto fail = [&](const char* message) {
    write_line(console, "(1X,A)", trimmed(selection));
    write_line(console, "(A)", message);
    return AtomSelection{};
  };
  // The longest plain range, "65535:65535", has 11 characters and fits.
  if (word.size() > 12) return fail(" *** Atom definition too long - ERROR ***");

  // A side is a number when it reads as one and does not start with C, S or T
  // (which the number reader would take for a sine, cosine or tangent).
  auto number = [](std::string_view w, float& n) {
    if (!w.empty() && is_cst(w[0])) return false;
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
      sel.type = fixed(up, 8);
      sel.kind = SelKind::kType;
      return sel;
    }
    if (n < 1.0f) return fail(" *** Atom serial no. too small - ERROR ***");
    // The limit is tested on the float, before the cast, so a huge number never reaches the
    // integer conversion.
    if (n >= 65536.0f) return fail(" *** Atom serial no. too large - ERROR ***");
    sel.kind = SelKind::kSerial;
    sel.first = sel.last = static_cast<int>(n);
    return sel;
  }
  float a = 0, b = 0;
  const bool ok_a = number(word.substr(0, colon), a);
  const bool ok_b = number(word.substr(colon + 1), b);
  // Written as !(a > 0) so that a NaN is refused too.
  if (!ok_a || !ok_b || !(a > 0.0f) || !(b > 0.0f)) return fail(" *** Invalid atom serial nos. - ERROR ***");
  if (b < a) return fail(" *** Atom serial nos. in wrong order - ERROR ***");
  if (a >= 65536.0f || b >= 65536.0f) return fail(" *** Atom serial nos. too large - ERROR ***");
  sel.kind = SelKind::kRange;
  sel.first = static_cast<int>(a);
  sel.last = static_cast<int>(b);
  return sel;
}

}  // namespace vesk
