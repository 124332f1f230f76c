// The symmetry operator set of a space group, as the symbol interpreter builds it.
#pragma once
#include <array>
#include <string>

namespace vesk {

// One instance lives in the map viewer's main and is overwritten by every map
// read. With ICENTR = 1 only one of each pair R, -R is stored: the full set of
// operations is every stored operator, its negative, and both combined with
// every centring vector, so the general multiplicity is NOPS*NCENT*(1+ICENTR).
struct SymmetryOps {
  std::string SGSYM = std::string(20, ' ');  // the symbol as read
  int ICENTR = 0;  // 1: the inversion at the origin belongs to the group
  int LATT = 1;    // 1 P, 2 A, 3 B, 4 C, 5 I, 6 F, 7 R on hexagonal axes
  int NCENT = 1;   // centring vectors, the null vector included
  std::array<std::array<float, 3>, 4> CENTV{};  // CENTV[0] = (0,0,0)
  int LAUE = 1;    // Laue class code 1..14
  int IUNIQ = 0;   // monoclinic unique axis 1..3; -1 for LATT 7; 4 after an error
  int IPOLAR = 0;  // polar-axis code
  int NOPS = 1;    // operator records in use, 1..24
  // Operator records: [0..8] R column by column (R11,R21,R31,R12,...),
  // [9..11] translation in twelfths (0..11), [12] matrix code,
  // [13] translation code, [14] operation flag. A fresh set holds the
  // identity, so that a symbol which cannot be read before any other leaves P 1.
  std::array<std::array<int, 15>, 24> SYMOP = {{{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 193, 0, 0}}};

  // R(i, j) of operator k, all indices 0-based.
  int R(int k, int i, int j) const { return SYMOP[k][i + 3 * j]; }
  // Translation component i of operator k, in twelfths.
  int T12(int k, int i) const { return SYMOP[k][9 + i]; }
  int multiplicity() const { return NOPS * NCENT * (1 + ICENTR); }
};

}  // namespace vesk
