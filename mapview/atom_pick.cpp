// Orientation of the section from three or four atoms or Fourier peaks.
#include "mapview/atom_pick.hpp"

#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

#include "console/layout.hpp"
#include "experiment/atom_list.hpp"
#include "experiment/atom_records.hpp"
#include "experiment/record_error.hpp"
#include "cryst/cellmath.hpp"
#include "cryst/spacegroup.hpp"
#include "experiment/summary.hpp"

namespace vesk {

namespace impl {
namespace {

// Peak records are numbered in an I3 field, so the peak list cannot run past 999.
constexpr int kMaxPeak = 999;

// 1-based position of the last non-blank character; 0 for a blank answer.
std::size_t last_non_blank(const std::string& s) {
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? 0 : e + 1;
}

// Reads an integer from the answer's characters first..last (1-based) in a
// field as wide as they are. The width goes into the layout as one digit, so
// a number that runs past the ninth character is not accepted.
bool read_field_integer(const std::string& answer, std::size_t first, std::size_t last, int& n) {
  if (last < first) return false;
  const std::size_t width = last - first + 1;
  if (width > 9) return false;
  const std::string layout = "(I" + std::string(1, static_cast<char>('0' + width)) + ")";
  return read_layout(std::string_view(answer).substr(first - 1, width), layout, n);
}

// The key of peak n of the Fourier peak search.
std::string peak_key(int phase, int n) { return format_layout("(A,A,I3)", PHASEKEY(phase), "FPK", n); }

// The number of atoms of the phase; 0 when the phase has no atom count.
int atom_count(RecordStore& store, int unit, int phase, std::ostream& console) {
  const std::string key = PHASEKEY(phase) + " NATOM";
  std::string data(68, ' ');
  if (store.READEXP(unit, std::string_view(key), data) != 0) return 0;
  int natom = 0;
  if (!read_layout(data, "(I5)", natom)) RECERR(key, console);
  return natom;
}

void not_integer(std::ostream& out, const std::string& answer) {
  write_line(out, "(A)", " \"" + answer + "\" is not an integer");
}

void not_found(std::ostream& out, int n) { write_line(out, "(A,I3,A)", " Sequence number", n, " was not found"); }

void help(std::ostream& out) {
  write_line(out, "(A)", " Fourier map orientation from 3 or 4 atoms");
  write_line(out, "(A)", "  n n n n - Atom sequence numbers");
  write_line(out, "(A)", "  L  - List the atoms");
  write_line(out, "(A)", "  F  - Display the PKHUNT peak list");
  write_line(out, "(A)", "  X  - return to the RHOVIEW main routine");
}

// The peaks PKHUNT left in the experiment, with a pause every 20 lines.
void list_peaks(Dialogue& dialogue, RecordStore& store, int unit, int phase) {
  std::ostream& out = dialogue.console();
  std::string data(68, ' ');
  for (int n = 1; n <= kMaxPeak; ++n) {
    if (store.READEXP(unit, std::string_view(peak_key(phase, n)), data) != 0) break;
    if (n % 20 == 0) {
      std::string ignored(1, ' ');
      dialogue.ASKTEXT("Hit <CR> to continue", 0, ignored);
    }
    write_line(out, "(I3,A)", n, " FPK" + data.substr(33, 7) + " " + data.substr(0, 30));
  }
}

}  // namespace
}  // namespace impl

int ATOMPICK(Dialogue& dialogue, RecordStore& store, int exp_unit, const std::array<int, 9>& PHASETYP, int PHASENO,
             const SymmetryOps& ops, Vec3f& CENTER, Vec3f& UVEC, Vec3f& VVEC) {
  std::ostream& out = dialogue.console();
  const int phase_type = PHASENO >= 1 && PHASENO <= 9 ? PHASETYP[PHASENO - 1] : 0;

  std::array<Vec3f, 4> pos{};
  std::array<std::string, 4> label;
  label.fill(std::string(8, ' '));
  int slot = 1;
  int mode = 1;
  std::string answer(12, ' ');

  while (slot <= 4) {
    const std::string prompt =
        "Enter atom " + std::string(1, static_cast<char>('0' + slot)) + " sequence " + "number OR (<?>,F,L,X)";
    // A lone comma keeps the answer, so the answer starts blank: it then ends the dialogue.
    answer.assign(12, ' ');
    dialogue.ASKTEXT(prompt, mode, answer);
    answer[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(answer[0])));
    const std::size_t last = impl::last_non_blank(answer);
    // The same slot asked again always prompts afresh.
    mode = 0;
    const char c = answer[0];
    if (c == ' ' || c == 'X') break;

    if (std::isdigit(static_cast<unsigned char>(c))) {
      int n = 0;
      if (!impl::read_field_integer(answer, 1, last, n)) {
        impl::not_integer(out, answer);
        continue;
      }
      const std::string key = atom_key(PHASENO, phase_type, n);
      if (phase_type == 4) {
        Atom4 a;
        if (ATREAD4(store, exp_unit, key, a, out) != 0) {
          impl::not_found(out, n);
          continue;
        }
        pos[slot - 1] = a.xyz;
        label[slot - 1] = a.name;
      } else {
        Atom a;
        if (ATREAD(store, exp_unit, key, a, out) != 0) {
          impl::not_found(out, n);
          continue;
        }
        pos[slot - 1] = a.xyz;
        label[slot - 1] = a.name;
      }
    } else if (c == 'P') {
      int n = 0;
      if (!impl::read_field_integer(answer, 2, last, n)) {
        impl::not_integer(out, answer);
        continue;
      }
      const std::string key = impl::peak_key(PHASENO, n);
      std::string data(68, ' ');
      if (store.READEXP(exp_unit, std::string_view(key), data) != 0) {
        impl::not_found(out, n);
        continue;
      }
      std::string name(8, ' ');
      Vec3f xyz{};
      if (!read_layout(data, "(3F10.5,2X,A)", xyz, name)) RECERR(key, out);
      pos[slot - 1] = xyz;
      label[slot - 1] = "FPK" + name.substr(3, 5);
    } else if (c == 'F') {
      impl::list_peaks(dialogue, store, exp_unit, PHASENO);
      continue;
    } else if (c == 'L') {
      const int natom = impl::atom_count(store, exp_unit, PHASENO, out);
      std::string selection(12, ' ');
      dialogue.ASKTEXT("Atom selection", 2, selection);
      ATLIST(store, exp_unit, PHASETYP, PHASENO, natom, selection, ops, dialogue);
      continue;
    } else {
      impl::help(out);
      continue;
    }

    // The slot is filled. A third atom is asked for when it is not on the
    // typed line; a fourth is taken only when it follows on the line.
    ++slot;
    mode = slot <= 3 ? 1 : 2;
  }

  const int filled = slot - 1;
  if (filled < 3) {
    write_line(out, "(A)", " Map orientation and location data not changed");
    return 1;
  }
  auto atom_line = [&](int k) {
    write_line(out, "(A,3F8.5)", " Atom " + std::string(1, static_cast<char>('0' + k)) + " is " + label[k - 1] + " at",
               pos[k - 1]);
  };
  for (int k = 1; k <= 3; ++k) atom_line(k);
  VECSUB(pos[1], pos[0], UVEC);
  if (filled == 3) {
    VECSUB(pos[2], pos[0], VVEC);
  } else {
    atom_line(4);
    VECSUB(pos[3], pos[2], VVEC);
  }

  // The test of the V command: both long enough and not along one line.
  const float uu = VECDOT(UVEC, UVEC);
  const float vv = VECDOT(VVEC, VVEC);
  const float uv = std::fabs(VECDOT(UVEC, VVEC));
  if (!(uu > 0.001f && vv > 0.001f && uv < std::sqrt(uu * vv))) {
    write_line(out, "(A)", " Atom choices produced parallel vectors or zero length vectors");
    return 1;
  }

  // v is turned to right angles with u in the plain sense; ORIENT makes the
  // true orthonormal plot axes from the two.
  Vec3f normal{};
  VECCRS(UVEC, VVEC, normal);
  VECCRS(normal, UVEC, VVEC);
  float len = 0;
  VECNRM(UVEC, len);
  VECNRM(VVEC, len);

  Vec3f sum = pos[0];
  for (int k = 1; k < filled; ++k) VECADD(sum, pos[k], sum);
  for (int i = 0; i < 3; ++i) CENTER[i] = sum[i] / static_cast<float>(filled);

  write_line(out, "(A,3F8.5)", " New U is", UVEC);
  write_line(out, "(A,3F8.5)", " New V is", VVEC);
  write_line(out, "(A,3F8.5)", " New center is", CENTER);
  return 0;
}

}  // namespace vesk
