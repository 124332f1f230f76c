// Space-group symbols in Hermann-Mauguin notation turned into the symmetry operator set.
#pragma once
#include <array>
#include <ostream>
#include <string>
#include <string_view>

#include "cryst/symmetry_ops.hpp"

namespace vesk {

// Interprets a symbol typed with blanks between the axis fields ("P 21/c",
// "F d -3 m", "R -3 m R") and fills every field of ops. A symbol it cannot
// interpret leaves IUNIQ = 4 and prints nothing; the only console line is the
// warning for an operator missing from the operation-flag table.
void SGDECODE(std::string_view symbol, SymmetryOps& ops, std::ostream& console);

// The operation flag of a rotation given by its matrix code; -1 when the
// rotation is none of the 64 of the crystallographic point groups.
int SGOPFLG(int matrix_code);

// Matrix code of a rotation R(i, j) = r[i][j]: the sum over rows of
// w_i (2 Ri1 + 3 Ri2 + 4 Ri3), w = 81, 9, 1. Unique for entries -1, 0, 1.
int matrix_code(const std::array<std::array<int, 3>, 3>& r);

namespace impl {

using Rot = std::array<std::array<int, 3>, 3>;

// Operator record k (0-based) of ops from R and t (fractions in [0, 1)), with
// its codes and operation flag; a rotation missing from the flag table is
// reported on the console.
void write_operator_record(SymmetryOps& ops, int k, const Rot& r, const std::array<float, 3>& t,
                           std::ostream& console);

// One rotation of the operation-flag table, with its image of (x, y, z).
struct OpFlagEntry {
  int code;
  int flag;
  const char* image;
};
extern const std::array<OpFlagEntry, 64> kOpFlagTable;

}  // namespace impl
}  // namespace vesk
