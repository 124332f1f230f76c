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
#include "mapview/orientation.hpp"
#include "mapview/phase_records.hpp"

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

// The three or four atoms or peaks chosen: position and label of each.
struct Slots {
  std::array<Vec3, 4> pos{};
  std::array<std::string, 4> label{std::string(8, ' '), std::string(8, ' '), std::string(8, ' '),
                                   std::string(8, ' ')};
  int filled = 0;
};

// Atom n of the phase into the next slot; false (after the message) when there is none.
bool take_atom(RecordStore& store, int exp_unit, const MapFacts& facts, int n, Slots& slots, std::ostream& out) {
  const int phase_type = facts.PHASENO >= 1 && facts.PHASENO <= 9 ? facts.PHASETYP[facts.PHASENO - 1] : 0;
  const std::string key = atom_key(facts.PHASENO, phase_type, n);
  // Phases of type 4 keep their atoms in records of their own layout.
  auto take = [&](auto& a, int status) {
    if (status != 0) {
      not_found(out, n);
      return false;
    }
    slots.pos[slots.filled] = a.xyz;
    slots.label[slots.filled] = a.name;
    return true;
  };
  if (phase_type == 4) {
    Atom4 a;
    return take(a, ATREAD4(store, exp_unit, key, a, out));
  }
  Atom a;
  return take(a, ATREAD(store, exp_unit, key, a, out));
}

// Peak n of the Fourier peak search into the next slot, labelled FPK and the
// peak's own number; false (after the message) when there is none.
bool take_peak(RecordStore& store, int exp_unit, int phase, int n, Slots& slots, std::ostream& out) {
  const std::string key = peak_key(phase, n);
  std::string data(68, ' ');
  if (store.READEXP(exp_unit, std::string_view(key), data) != 0) {
    not_found(out, n);
    return false;
  }
  std::string name(8, ' ');
  Vec3 xyz{};
  if (!read_layout(data, "(3F10.5,2X,A)", xyz, name)) RECERR(key, out);
  slots.pos[slots.filled] = xyz;
  slots.label[slots.filled] = "FPK" + name.substr(3, 5);
  return true;
}

// The dialogue of the A command: asks for atoms until four are chosen or the
// answer is blank or X, listing atoms or peaks and helping in between.
Slots ask_atoms(Dialogue& dialogue, RecordStore& store, int exp_unit, const MapFacts& facts,
                const SymmetryOps& ops) {
  std::ostream& out = dialogue.console();
  Slots slots;
  int mode = 1;
  std::string answer(12, ' ');
  while (slots.filled < 4) {
    const std::string prompt = "Enter atom " + std::string(1, static_cast<char>('1' + slots.filled)) + " sequence " +
                               "number OR (<?>,F,L,X)";
    // A lone comma keeps the answer, so the answer starts blank: it then ends the dialogue.
    answer.assign(12, ' ');
    dialogue.ASKTEXT(prompt, mode, answer);
    answer[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(answer[0])));
    const std::size_t last = last_non_blank(answer);
    // The same slot asked again always prompts afresh.
    mode = 0;
    const char c = answer[0];
    if (c == ' ' || c == 'X') break;

    bool taken = false;
    if (std::isdigit(static_cast<unsigned char>(c)) || c == 'P') {
      int n = 0;
      if (!read_field_integer(answer, c == 'P' ? 2 : 1, last, n))
        not_integer(out, answer);
      else
        taken = c == 'P' ? take_peak(store, exp_unit, facts.PHASENO, n, slots, out)
                         : take_atom(store, exp_unit, facts, n, slots, out);
    } else if (c == 'F') {
      list_peaks(dialogue, store, exp_unit, facts.PHASENO);
    } else if (c == 'L') {
      const int natom = atom_count(store, exp_unit, facts.PHASENO, out);
      std::string selection(12, ' ');
      dialogue.ASKTEXT("Atom selection", 2, selection);
      ATLIST(store, exp_unit, facts.PHASETYP, facts.PHASENO, natom, selection, ops, dialogue);
    } else {
      help(out);
    }
    if (!taken) continue;
    // The slot is filled. A third atom is asked for when it is not on the
    // typed line; a fourth is taken only when it follows on the line.
    ++slots.filled;
    mode = slots.filled < 3 ? 1 : 2;
  }
  return slots;
}

// The section through the chosen atoms: u from the first to the second, v from
// the first to the third (three atoms) or the third to the fourth, the centre
// at their mean. 0 when CENTER, UVEC and VVEC were replaced; 1 when the atoms
// give no plane (UVEC and VVEC then hold the two differences).
int orient_from_atoms(const Slots& slots, ViewerSettings& s, std::ostream& out) {
  auto atom_line = [&](int k) {
    write_line(out, "(A,3F8.5)",
               " Atom " + std::string(1, static_cast<char>('0' + k)) + " is " + slots.label[k - 1] + " at",
               slots.pos[k - 1]);
  };
  for (int k = 1; k <= 3; ++k) atom_line(k);
  VECSUB(slots.pos[1], slots.pos[0], s.UVEC);
  if (slots.filled == 3) {
    VECSUB(slots.pos[2], slots.pos[0], s.VVEC);
  } else {
    atom_line(4);
    VECSUB(slots.pos[3], slots.pos[2], s.VVEC);
  }

  // Atoms closer than about 0.03 of a cell edge are one site as far as a
  // plane is concerned (a peak on an atom, a rounded position), so their
  // difference counts as zero; a typed V direction may have any scale.
  if (check_orientation_vectors(s.UVEC, s.VVEC, 0.001f) != VectorCheck::usable) {
    write_line(out, "(A)", " Atom choices produced parallel vectors or zero length vectors");
    return 1;
  }

  // v is turned to right angles with u in the plain sense; ORIENT makes the
  // true orthonormal plot axes from the two.
  Vec3 normal{};
  VECCRS(s.UVEC, s.VVEC, normal);
  VECCRS(normal, s.UVEC, s.VVEC);
  float len = 0;
  VECNRM(s.UVEC, len);
  VECNRM(s.VVEC, len);

  Vec3 sum = slots.pos[0];
  for (int k = 1; k < slots.filled; ++k) VECADD(sum, slots.pos[k], sum);
  for (int i = 0; i < 3; ++i) s.CENTER[i] = sum[i] / static_cast<float>(slots.filled);

  write_line(out, "(A,3F8.5)", " New U is", s.UVEC);
  write_line(out, "(A,3F8.5)", " New V is", s.VVEC);
  write_line(out, "(A,3F8.5)", " New center is", s.CENTER);
  return 0;
}

}  // namespace
}  // namespace impl

int ATOMPICK(Dialogue& dialogue, RecordStore& store, int exp_unit, const MapFacts& facts, const SymmetryOps& ops,
             ViewerSettings& s) {
  const impl::Slots slots = impl::ask_atoms(dialogue, store, exp_unit, facts, ops);
  if (slots.filled < 3) {
    write_line(dialogue.console(), "(A)", " Map orientation and location data not changed");
    return 1;
  }
  return impl::orient_from_atoms(slots, s, dialogue.console());
}

}  // namespace vesk
