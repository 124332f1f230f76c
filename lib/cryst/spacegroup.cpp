#include "cryst/spacegroup.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/layout.hpp"
#include "base/run_stop.hpp"

namespace vesk {

namespace impl {
namespace {

// Element codes of a symbol character: its place in kSymbolChars, the lower
// case letters folded onto the upper case ones.
enum : int {
  kBlank = 1,
  kC = 2, kB = 3, kA = 4, kP = 5, kF = 6, kI = 7, kR = 8, kM = 9, kN = 10, kD = 11,
  k1 = 12, k2 = 13, k3 = 14, k4 = 15, k5 = 16, k6 = 17,
  kBar = 18, kSlash = 19, kH = 20, kDot = 21,
};
constexpr std::string_view kSymbolChars = " CBAPFIRMND123456-/H.cbapfirmndh ";

// Interpretation errors. The numbers only name the conditions; the caller
// sees IUNIQ = 4. 30 to 32 are the symbols no rule covers: a 5 that is not a
// six-fold screw, an H that is not the hexagonal-axes suffix, and an element
// in a place where no generator is defined for it.
struct SgError {
  int number;
};

bool is_letter(int c) { return c >= kC && c <= kD; }
bool is_digit(int c) { return c >= k1 && c <= k6; }
int digit_of(int c) { return is_digit(c) ? c - k1 + 1 : 0; }

// A rotation written as its image of (x, y, z), e.g. "y-x,-x,z".
consteval Rot rot(std::string_view image) {
  Rot r{};
  int row = 0, sign = 1;
  for (char ch : image) {
    if (ch == ',') {
      ++row;
      sign = 1;
    } else if (ch == '-') {
      sign = -1;
    } else if (ch == '+') {
      sign = 1;
    } else {
      r[row][ch - 'x'] += sign;
      sign = 1;
    }
  }
  return r;
}

// The work form of an operator: R, t (fractions of the cell edges) and codes.
struct WorkOp {
  Rot r{};
  std::array<float, 3> t{};
  int mcode = 0;
  int tcode = 0;
};

struct Field {
  int n = 0;
  std::array<int, 4> e{};
};

int translation_code(const std::array<float, 3>& t) {
  return static_cast<int>(std::lround(1728.0f * t[0] + 144.0f * t[1] + 12.0f * t[2]));
}

}  // namespace

void write_operator_record(SymmetryOps& ops, int k, const Rot& r, const std::array<float, 3>& t,
                           std::ostream& console) {
  std::array<int, 15>& rec = ops.SYMOP[k];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rec[i + 3 * j] = r[i][j];
  for (int i = 0; i < 3; ++i) rec[9 + i] = static_cast<int>(12.0f * t[i] + 144.1f) % 12;
  rec[12] = matrix_code(r);
  rec[13] = translation_code(t);
  rec[14] = SGOPFLG(rec[12]);
  if (rec[14] < 0) write_line(console, "(A,I3)", " ***** ERROR in defining operation flags", k + 1);
}

namespace {

// Everything one interpretation works on. SymmetryOps fields are set in place
// as the steps reach them, so that an error leaves what was already known.
class Interpreter {
 public:
  Interpreter(SymmetryOps& ops, std::ostream& console) : ops_(ops), console_(console) {}

  void run(std::string_view symbol);

 private:
  // Element k (1-based) of field fi (1-based); 0 when there is none.
  int el(int fi, int k) const {
    if (fi < 1 || fi > nf_) return 0;
    const Field& f = fields_[fi - 1];
    return k >= 1 && k <= f.n ? f.e[k - 1] : 0;
  }
  int first(int fi) const { return el(fi, 1); }
  bool is21(int fi) const { return first(fi) == k2 && el(fi, 2) == k1; }
  // A second element of f2 that is a screw digit 1 to 4 or a letter.
  bool f2_has_second() const {
    int c = el(2, 2);
    return (c >= k1 && c <= k4) || is_letter(c);
  }
  float& T(int axis, int dir) { return T_[axis - 1][dir - 1]; }
  float centv(int k, int axis) const { return ops_.CENTV[k - 1][axis - 1]; }

  void scan(std::string_view symbol);
  void check_fields();
  void lattice();
  void sglaue();
  void monoclinic_translations(int u, int fi);
  void orthorhombic_translations();
  void tetragonal_two_fields();
  void tetragonal_four_fields();
  void tetragonal_body_or_face();
  void generators();
  void element(int fi, int k);
  void mirror(int fi, int g);
  void diamond(int fi);
  void twofold(int fi);
  void add_generator(const Rot& r, std::array<float, 3> t);
  bool compare_held(const WorkOp& op);
  bool SGTCHK(const WorkOp& a, const WorkOp& b) const;
  WorkOp SGPROD(const WorkOp& a, const WorkOp& b) const;
  void results();
  void SGLIST();

  SymmetryOps& ops_;
  std::ostream& console_;
  std::array<Field, 4> fields_{};
  int nf_ = 0;
  float T_[3][3] = {};
  int dcount_ = 0;
  bool want111_ = false;
  int field_now_ = 0;
  bool pending18_ = false;
  std::vector<WorkOp> held_;
};

// Fields of at most four elements: a letter always closes its field, any
// other element closes it as the fourth, a blank closes a non-empty one.
void Interpreter::scan(std::string_view symbol) {
  Field cur;
  std::size_t i = 0;
  for (; i < 20 && nf_ < 4; ++i) {
    unsigned char ch = i < symbol.size() ? static_cast<unsigned char>(symbol[i]) : ' ';
    std::size_t pos = kSymbolChars.find(static_cast<char>(ch));
    if (pos == std::string_view::npos) throw SgError{29};
    int code = static_cast<int>(pos) + 1;
    if (code == 33) code = kBlank;
    if (code >= 22 && code <= 31) code -= 20;
    if (code == 32) code = kH;
    if (code == kBlank) {
      if (cur.n > 0) {
        fields_[nf_++] = cur;
        cur = Field{};
      }
      continue;
    }
    cur.e[cur.n++] = code;
    if (is_letter(code) || cur.n == 4) {
      fields_[nf_++] = cur;
      cur = Field{};
    }
  }
  // A field running up to the 20th character ends with the symbol.
  if (cur.n > 0 && nf_ < 4) fields_[nf_++] = cur;
  // Anything but blanks after the fourth field is not a space-group symbol.
  for (; i < 20 && i < symbol.size(); ++i)
    if (symbol[i] != ' ') throw SgError{29};
}

// Lattice letter first; a bar goes after its rotation digit.
void Interpreter::check_fields() {
  if (nf_ < 2) throw SgError{1};
  int l = first(1);
  if (l != kP && l != kA && l != kB && l != kC && l != kI && l != kF && l != kR) throw SgError{2};
  for (int fi = 2; fi <= nf_; ++fi) {
    Field& f = fields_[fi - 1];
    if (f.e[0] != kBar) continue;
    if (f.n < 2 || !is_digit(f.e[1])) throw SgError{4};
    std::swap(f.e[0], f.e[1]);
  }
}

// Lattice type and centring vectors; the rhombohedral suffixes.
void Interpreter::lattice() {
  static constexpr int kLatt[] = {0, 0, 4, 3, 2, 1, 6, 5, 7};  // by letter code
  static constexpr float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
  int latt = kLatt[first(1)];
  ops_.LATT = latt;
  ops_.CENTV = {};
  switch (latt) {
    case 1: ops_.NCENT = 1; break;
    case 2: ops_.NCENT = 2; ops_.CENTV[1] = {0, h, h}; break;
    case 3: ops_.NCENT = 2; ops_.CENTV[1] = {h, 0, h}; break;
    case 4: ops_.NCENT = 2; ops_.CENTV[1] = {h, h, 0}; break;
    case 5: ops_.NCENT = 2; ops_.CENTV[1] = {h, h, h}; break;
    case 6:
      ops_.NCENT = 4;
      ops_.CENTV[1] = {0, h, h};
      ops_.CENTV[2] = {h, 0, h};
      ops_.CENTV[3] = {h, h, 0};
      break;
    default:
      ops_.NCENT = 3;
      ops_.CENTV[1] = {t1, t2, t2};
      ops_.CENTV[2] = {t2, t1, t1};
      break;
  }
  if (latt != 7) return;
  if (first(2) != k3) throw SgError{3};
  if (first(nf_) == kR) {
    // Rhombohedral axes: a primitive cell whose three-fold is along [111].
    ops_.LATT = 1;
    ops_.NCENT = 1;
    ops_.CENTV = {};
    ops_.LAUE = 3 + nf_;
    --nf_;
    want111_ = true;
  } else {
    if (first(nf_) == kH) --nf_;
    ops_.LAUE = 6 + nf_;
  }
}

// Laue class, unique axis and the translation table T.
void Interpreter::sglaue() {
  const int f2 = first(2), f3 = first(3), f4 = first(4);
  if (nf_ == 2) {
    if (f2 == k6) {
      ops_.LAUE = 11;
    } else if (f2 == k3) {
      ops_.LAUE = 8;
    } else if (f2 == k1) {
      ops_.LAUE = 1;
    } else if (f2 == k4) {
      ops_.LAUE = 4;
      tetragonal_two_fields();
    } else {
      ops_.LAUE = 2;
      ops_.IUNIQ = 2;
      monoclinic_translations(2, 2);
    }
  } else if (nf_ == 3) {
    if (f3 != k3) throw SgError{20};
    ops_.LAUE = 13;
    if (el(2, 2) == k1) T(2, 1) = 0.5f;
    if (f2 == kB || f2 == kA) T(3, 3) = 0.5f;
    want111_ = true;
  } else if (f3 == k3) {
    ops_.LAUE = 14;
    want111_ = true;
    if (f2 == kB || f2 == kA) T(3, 3) = 0.5f;
    if (f2 == k4) {
      auto set3 = [&](float x, float y, float z) { T(1, 3) = x, T(2, 3) = y, T(3, 3) = z; };
      int s = el(2, 2);
      if (s == kBar) {
        // -4 3 m keeps the -4 at the origin; the glides of -4 3 n, -4 3 c
        // and -4 3 d move it.
        if (f4 == kD) {
          if (ops_.LATT != 5) throw SgError{21};
          set3(0.75f, 0.25f, 0.75f);
        } else if (f4 != kM) {
          set3(0.5f, 0.5f, 0.5f);
        }
      } else if (s == k1) {
        if (ops_.LATT == 6)
          set3(0.75f, 0.75f, 0.25f);
        else
          set3(0.25f, 0.75f, 0.25f);
      } else if (s == k2) {
        set3(0.5f, 0.5f, 0.5f);
      } else if (s == k3) {
        set3(0.75f, 0.25f, 0.75f);
      }
    }
  } else if (f2 == k6) {
    ops_.LAUE = (f3 == k1 && f4 == k1) ? 11 : 12;
  } else if (f2 == k3) {
    if (f3 == k1)
      ops_.LAUE = f4 == k1 ? 8 : 10;
    else
      ops_.LAUE = f4 == k1 ? 9 : 12;
  } else if (f2 == k4) {
    ops_.LAUE = 5;
    tetragonal_four_fields();
  } else if (f2 == k1 && f3 == k1 && f4 == k1) {
    ops_.LAUE = 1;
  } else if (f3 == k1 && f4 == k1) {
    ops_.LAUE = 2;
    ops_.IUNIQ = 1;
    monoclinic_translations(1, 2);
  } else if (f2 == k1 && f4 == k1) {
    ops_.LAUE = 2;
    ops_.IUNIQ = 2;
    monoclinic_translations(2, 3);
  } else if (f2 == k1 && f3 == k1) {
    ops_.LAUE = 2;
    ops_.IUNIQ = 3;
    monoclinic_translations(3, 4);
  } else {
    ops_.LAUE = 3;
    orthorhombic_translations();
  }
}

// A 21 screw along the unique axis u and glides across it move the two-fold.
void Interpreter::monoclinic_translations(int u, int fi) {
  // The other two axes p, q and the glides that move along them.
  static constexpr int kAxisP[] = {0, 2, 1, 1}, kAxisQ[] = {0, 3, 3, 2};
  static constexpr int kGp[] = {0, kB, kA, kA}, kGq[] = {0, kC, kC, kB};
  const int p = kAxisP[u], q = kAxisQ[u];
  if (el(fi, 2) == k1) T(u, u) = 0.5f;
  for (int k = 3; k <= 4; ++k) {
    int e = el(fi, k);
    if (e == kGp[u] || e == kN) T(p, u) = 0.5f;
    if (e == kGq[u] || e == kN) T(q, u) = 0.5f;
  }
}

void Interpreter::orthorhombic_translations() {
  const int f2 = first(2), f3 = first(3), f4 = first(4);
  auto an = [](int c) { return c == kA || c == kN; };
  auto bn = [](int c) { return c == kB || c == kN; };
  auto cn = [](int c) { return c == kC || c == kN; };
  int screw = 0, mirrors = 0;
  if (is21(2)) {
    T(1, 2) = T(1, 3) = 0.5f;
    screw |= 4;
  } else {
    ++mirrors;
    if (an(f3)) T(1, 1) += 0.5f;
    if (an(f4)) T(1, 1) += 0.5f;
  }
  if (is21(3)) {
    T(2, 1) = T(2, 3) = 0.5f;
    screw |= 2;
  } else {
    ++mirrors;
    if (bn(f2)) T(2, 2) += 0.5f;
    if (bn(f4)) T(2, 2) += 0.5f;
  }
  if (is21(4)) {
    T(3, 1) = T(3, 2) = 0.5f;
    screw |= 1;
  } else {
    ++mirrors;
    if (cn(f2)) T(3, 3) += 0.5f;
    if (cn(f3)) T(3, 3) += 0.5f;
  }
  const int mweight = 4 * (f2 == kM) + 2 * (f3 == kM) + (f4 == kM);
  const int na = (f3 == kA) + (f4 == kA);
  const int nb = (f2 == kB) + (f4 == kB);
  const int nc = (f2 == kC) + (f3 == kC);
  if (mirrors != 3) {
    // Screw axes fix the origin; translations that would move it off the
    // two-fold intersections are dropped.
    if (screw == 4 || screw == 5 || screw == 7) T(1, 2) = 0;
    if (screw == 6 || screw == 7) T(1, 3) = 0;
    if (screw == 3) T(2, 1) = 0;
    if (screw == 2 || screw == 6 || screw == 7) T(2, 3) = 0;
    if (screw == 1 || screw == 3 || screw == 7) T(3, 1) = 0;
    if (screw == 5) T(3, 2) = 0;
    if (mweight == 1 && (screw == 4 || screw == 2) && T(3, 3) != 0) {
      T(3, 3) = 0;
      T(3, 2) += 0.5f;
    }
    if (mweight == 2 && (screw == 4 || screw == 1) && T(2, 2) != 0) {
      T(2, 2) = 0;
      T(2, 1) += 0.5f;
    }
    if (mweight == 4 && (screw == 1 || screw == 2) && T(1, 1) != 0) {
      T(1, 1) = 0;
      T(1, 3) += 0.5f;
    }
    return;
  }
  // Only mirrors, glides and plain two-folds: a centred lattice with one glide
  // of the kind its centring would otherwise give moves the origin.
  switch (ops_.LATT) {
    case 2:
      if (nc + nb == 1 && na != 2) T(2, 2) += 0.5f, T(3, 3) += 0.5f;
      break;
    case 3:
      if (nc + na == 1 && nb != 2) T(1, 1) += 0.5f, T(3, 3) += 0.5f;
      break;
    case 4:
      if (nb + na == 1 && nc != 2) T(1, 1) += 0.5f, T(2, 2) += 0.5f;
      break;
    case 5:
      if (na + nb + nc == 1) T(1, 1) += 0.5f, T(2, 2) += 0.5f, T(3, 3) += 0.5f;
      break;
    default:
      break;
  }
}

// 4/m family: the four-fold is placed so that the inversion is at the origin.
void Interpreter::tetragonal_two_fields() {
  const int e3 = el(2, 3), e4 = el(2, 4);
  const int latt = ops_.LATT;
  if (latt <= 4) {
    if (latt == 4 && (e3 == kA || e4 == kA)) {
      T(1, 3) = T(2, 3) = 0.25f;
      if (e4 == kA) T(2, 3) = 0.75f;
    } else {
      if (e3 == kN) T(1, 3) = 0.5f;
      if (e4 == kN) T(2, 3) = 0.5f;
    }
  } else if (e4 == kA || e4 == kD) {
    T(1, 3) = 0.75f;
    if (latt == 5) T(2, 3) = 0.25f;
  } else {
    tetragonal_body_or_face();
  }
}

void Interpreter::tetragonal_four_fields() {
  const int f3 = first(3), f4 = first(4);
  const int e3 = el(2, 3), e4 = el(2, 4);
  const bool bar = el(2, 2) == kBar;
  const int screw = bar ? 0 : digit_of(el(2, 2));
  const int latt = ops_.LATT;
  const bool f3_21 = is21(3), f4_21 = is21(4);
  if (e3 == kN || e4 == kN) T(1, 1) = 0.5f;
  if (e3 == kA || e4 == kA) T(2, 2) = 0.25f;
  if (f3_21) T(1, 2) = 0.5f;
  if (f3 == kB || f3 == kN) T(1, 1) += 0.5f;
  if (f4 == kB || f4 == kN) T(2, 2) += 0.25f;
  if (latt == 1 && screw >= 1 && screw <= 3) {
    const float n4 = static_cast<float>(screw) / 4.0f;
    if (!f3_21) T(3, 1) = -n4;
    if (f4_21) T(3, 1) = n4;
    if (f3_21) T(3, 2) = n4;
  }
  if (f4 == kC && latt == 6) T(1, 1) = 0.5f;
  if (bar) {
    if (f3 == kD && latt == 6) T(3, 1) = 0.25f;
    if (f4_21) T(1, 1) = 0.5f;
    if (f4 == kC || f4 == kN) T(3, 2) = 0.5f;
    if (f4 == kB || f4 == kN) T(1, 2) = 0.5f;
    if (f4 == kD) {
      T(3, 2) = 0.75f;
      if (latt == 5) T(1, 2) = 0.5f;
    }
  }
  if (latt == 1) {
    if (e3 == kN || e4 == kN) {
      T(1, 3) = 0.5f;
    } else if (!bar && (f3_21 || (f3 == kN && f2_has_second()))) {
      // Not for -4: in P -4 21 m and P -4 21 c the -4 stays at the origin
      // and the 21 axes lie off it, as in the conventional setting.
      T(1, 3) = T(2, 3) = 0.5f;
    }
  }
  if (latt == 6 && e3 + f3 == 11) T(2, 1) = 0.75f;
  if (latt == 2 || latt == 3) throw SgError{23};
  if (latt == 4) {
    if (e3 == kA || e4 == kA) {
      T(1, 3) = T(2, 3) = 0.25f;
      if (f4 == kB || f4 == kN) T(1, 1) = 0.5f;
    } else {
      if (T(1, 1) == 0) T(1, 1) = 2 * T(2, 2);
      if (f4_21) {
        T(1, 3) = 0.5f;
      } else if (f2_has_second() && f4 == kN) {
        T(1, 1) -= 2 * T(2, 2);
        T(1, 3) = 0.5f;
      }
    }
  }
  if (latt == 5 || latt == 6) tetragonal_body_or_face();
}

void Interpreter::tetragonal_body_or_face() {
  const int latt = ops_.LATT;
  if (first(4) == kC) T(2, 1) += 0.5f;
  const int e4 = el(2, 4);
  if (e4 == kA || e4 == kD) {
    T(1, 3) = 0.25f;
    if (latt == 5) T(2, 3) = 0.75f;
  } else if (el(2, 2) == k1) {
    if (latt == 5) {
      T(2, 3) = 0.5f;
      T(1, 2) = 0.5f;
      T(3, 2) = 0.75f;
    } else {
      T(1, 3) = 0.25f;
      T(2, 3) = 0.75f;
    }
  }
}

// One generator per symbol element, fields 2 to 4 in order.
void Interpreter::generators() {
  WorkOp id;
  id.r = rot("x,y,z");
  id.mcode = matrix_code(id.r);
  held_.push_back(id);
  if (want111_) {
    for (Rot r : {rot("z,x,y"), rot("y,z,x")}) {
      WorkOp op;
      op.r = r;
      op.mcode = matrix_code(r);
      held_.push_back(op);
    }
  }
  for (int fi = 2; fi <= nf_; ++fi) {
    field_now_ = fi;
    const Field& f = fields_[fi - 1];
    element(fi, 1);
    int k = 2;
    for (; k <= f.n && f.e[k - 1] != kSlash; ++k) {
      int c = f.e[k - 1];
      if (is_letter(c)) throw SgError{16};
      if (c == kH) throw SgError{31};
      if (c == k5 && !(k == 2 && f.e[0] == k6)) throw SgError{30};
    }
    if (k <= f.n) {
      if (k + 1 > f.n || !is_letter(f.e[k])) throw SgError{17};
      element(fi, k + 1);
    }
  }
}

void Interpreter::element(int fi, int k) {
  const int c = el(fi, k);
  const int d = std::abs(c - kP);
  if (c == kP || c == kDot) throw SgError{7};
  if (c == kH) throw SgError{31};
  if (is_letter(c)) {
    // A and F are the a-glide, B and I the b-glide, C and R the c-glide.
    if (d == 6)
      diamond(fi);
    else
      mirror(fi, d);
    return;
  }
  const bool bar = el(fi, k + 1) == kBar;
  const int screw = digit_of(el(fi, k + 1));
  const float half = 0.5f;
  switch (c) {
    case k1:
      if (bar) ops_.ICENTR = 1;
      return;
    case k2:
      twofold(fi);
      return;
    case k3:
      if (bar) ops_.ICENTR = 1;
      if (fi == 2 && ops_.LAUE > 7) {
        float tz = screw == 1 ? 1.0f / 3.0f : screw == 2 ? 2.0f / 3.0f : 0.0f;
        add_generator(rot("-y,x-y,z"), {0, 0, tz});
      } else if (fi == 4 && ops_.LAUE > 7) {
        throw SgError{25};
      }
      return;
    case k4:
      if (fi != 2) throw SgError{12};
      if (bar) {
        add_generator(rot("y,-x,-z"), {T(1, 3), T(2, 3), T(3, 3)});
      } else {
        float tz = screw >= 1 && screw <= 3 ? static_cast<float>(screw) / 4.0f : 0.0f;
        add_generator(rot("-y,x,z"), {T(1, 3), T(2, 3), tz});
      }
      return;
    case k6:
      if (fi != 2) throw SgError{13};
      if (bar) {
        float tz = (first(3) == kC || first(4) == kC) ? half : 0.0f;
        add_generator(rot("y-x,-x,-z"), {0, 0, tz});
      } else {
        add_generator(rot("x-y,x,z"), {0, 0, static_cast<float>(screw) / 6.0f});
      }
      return;
    case k5:
      throw SgError{30};
    default:
      throw SgError{32};  // a slash or a bar where a rotation belongs
  }
}

// Mirrors and glides; g is the distance of the letter from P: 1 a, 2 b, 3 c,
// 4 m, 5 n.
void Interpreter::mirror(int fi, int g) {
  const int laue = ops_.LAUE, latt = ops_.LATT;
  const int f2 = first(2), f3 = first(3);
  const bool a = g == 1, b = g == 2, c = g == 3, n = g == 5;
  const bool mono2 = nf_ == 2 && laue == 2;
  const float h = 0.5f;
  if ((fi == 2 && mono2) || (fi == 3 && (laue == 3 || (laue == 2 && ops_.IUNIQ == 2)))) {
    if (b) throw SgError{9};
    add_generator(rot("x,-y,z"), {(a || n) ? h : 0.0f, T(2, 2), (c || n) ? h : 0.0f});
  } else if ((fi == 2 && nf_ == 4 && laue < 4) || (fi == 3 && (laue == 4 || laue == 5))) {
    if (a) throw SgError{8};
    add_generator(rot("-x,y,z"), {T(1, 1), (b || n) ? h : 0.0f, (c || n) ? h : 0.0f});
  } else if (fi == 3 && laue != 7 && (f2 == k3 || f2 == k6)) {
    add_generator(rot("y-x,y,z"), {0, 0, c ? h : 0.0f});
  } else if ((fi == 4 && (f2 == k3 || f2 == k4 || f2 == k6 || f3 == k3)) || (fi == 3 && laue == 7)) {
    float tx = T(2, 2), ty = -T(2, 2);
    if (a || b || n || (c && laue == 7)) {
      float shift = (latt == 6 || latt == 4) ? 0.25f : h;
      tx += shift;
      ty += shift;
    }
    add_generator(rot("y,x,z"), {tx, ty, (c || n) ? h : 0.0f});
  } else if (fi == 4 || (fi == 2 && laue >= 4)) {
    if (c) throw SgError{10};
    float tz = T(3, 3);
    if (fi == 2 && el(2, 1) == k6 && el(2, 2) == k3) tz = h;
    add_generator(rot("x,y,-z"), {(a || n) ? h : 0.0f, (b || n) ? h : 0.0f, tz});
  } else {
    throw SgError{32};
  }
}

// The d-glide moves by half a centring vector.
void Interpreter::diamond(int fi) {
  const int laue = ops_.LAUE, latt = ops_.LATT;
  if (latt == 1) throw SgError{11};
  const bool mono2 = nf_ == 2 && laue == 2;
  const float q = 0.25f;
  if (fi == 2 && mono2) {
    int k = latt == 6 ? 3 : 2;
    add_generator(rot("x,-y,z"), {centv(k, 1) / 2, 0, centv(k, 3) / 2});
  } else if (fi == 2 && nf_ == 4 && laue < 4) {
    add_generator(rot("-x,y,z"), {dcount_ == 2 ? q : 0.0f, centv(2, 2) / 2, centv(2, 3) / 2});
  } else if (fi == 3) {
    int k = latt == 6 ? 3 : 2;
    float ty = dcount_ == 2 ? q : 0.0f;
    if (laue == 5) ty = T(2, 1);
    add_generator(rot("x,-y,z"), {centv(k, 1) / 2, ty, centv(k, 3) / 2});
  } else if (fi == 4 && (first(2) == k4 || first(3) == k3)) {
    if (first(3) == k2)
      add_generator(rot("y,x,z"), {0, 0.5f, q});
    else
      add_generator(rot("y,x,z"), {q, q, q});
  } else if (fi == 4 || (fi == 2 && laue > 3)) {
    int k = latt == 6 ? 4 : 2;
    add_generator(rot("x,y,-z"), {centv(k, 1) / 2, centv(k, 2) / 2, dcount_ == 2 ? q : 0.0f});
  } else {
    throw SgError{32};
  }
}

void Interpreter::twofold(int fi) {
  if (el(fi, 2) == kBar) throw SgError{19};
  const bool s21 = el(fi, 2) == k1;
  const float h = 0.5f;
  const int f2 = first(2), f3 = first(3), f4 = first(4);
  const int laue = ops_.LAUE;
  if (fi == 2 && nf_ == 2 && laue == 2) {
    add_generator(rot("-x,y,-z"), {T(1, 2), s21 ? h : 0.0f, T(3, 2)});
  } else if (fi == 2) {
    // The two-fold along a: four-field symbols and the cubic P 2 3 family.
    add_generator(rot("x,-y,-z"), {s21 ? h : 0.0f, T(2, 1), T(3, 1)});
  } else if (fi == 3 && laue == 7) {
    add_generator(rot("-y,-x,-z"), {0, 0, 0});
  } else if (fi == 3 && f2 == k6 && f4 != k1) {
    add_generator(rot("x-y,-y,-z"), {0, 0, 0});
  } else if (fi == 3 && f2 == k3) {
    add_generator(rot("y,x,-z"), {T(2, 1) + (s21 ? h : 0.0f), -T(2, 1), T(3, 1)});
  } else if (fi == 3) {
    float tx = (f2 == kM && f4 == kN) ? h : T(1, 2);
    add_generator(rot("-x,y,-z"), {tx, s21 ? h : 0.0f, T(3, 2)});
  } else if ((is_letter(f2) || f2 == k1 || f2 == k2) && f3 != k3) {
    add_generator(rot("-x,-y,z"), {T(1, 3), T(2, 3), s21 ? h : 0.0f});
  } else if (f2 == k4) {
    add_generator(rot("y,x,-z"), {T(2, 1) + (s21 ? h : 0.0f), -T(2, 1), T(3, 1)});
  } else {
    add_generator(rot("x,x-y,-z"), {0, 0, 0});
  }
}

// A generator joins the set unless it or its negative is held already;
// then the set is closed under multiplication.
void Interpreter::add_generator(const Rot& r, std::array<float, 3> t) {
  WorkOp op;
  op.r = r;
  for (float& x : t) x = std::fmod(x + 7.0f, 1.0f);
  op.t = t;
  op.mcode = matrix_code(r);
  op.tcode = translation_code(t);
  if (compare_held(op)) return;
  if (held_.size() >= 24) throw SgError{14};
  held_.push_back(op);
  std::size_t round_first = held_.size() - 1, round_last = held_.size() - 1;
  while (true) {
    const std::size_t added_from = held_.size();
    for (std::size_t i = round_first; i <= round_last; ++i) {
      for (std::size_t j = 1; j <= i; ++j) {
        WorkOp p = SGPROD(held_[i], held_[j]);
        if (compare_held(p)) continue;
        if (held_.size() >= 24) throw SgError{15};
        held_.push_back(p);
      }
    }
    if (held_.size() == added_from) break;
    round_first = added_from;
    round_last = held_.size() - 1;
  }
}

// True when op is held already or is the negative of a held operator (the
// inversion at the origin then belongs to the group).
bool Interpreter::compare_held(const WorkOp& op) {
  for (const WorkOp& h : held_) {
    if (op.mcode != h.mcode && op.mcode != -h.mcode) continue;
    if (op.mcode == -h.mcode) ops_.ICENTR = 1;
    if (op.tcode != h.tcode && !SGTCHK(h, op)) pending18_ = true;
    return true;
  }
  return false;
}

// Two translations of the same (or opposite) rotation agree when their sum
// differs from a lattice translation only along directions where it merely
// moves the symmetry element.
bool Interpreter::SGTCHK(const WorkOp& a, const WorkOp& b) const {
  static constexpr int kCentring[7][4][3] = {
      {{0, 0, 0}},
      {{0, 0, 0}, {0, 6, 6}},
      {{0, 0, 0}, {6, 0, 6}},
      {{0, 0, 0}, {6, 6, 0}},
      {{0, 0, 0}, {6, 6, 6}},
      {{0, 0, 0}, {0, 6, 6}, {6, 0, 6}, {6, 6, 0}},
      {{0, 0, 0}},
  };
  static constexpr int kCount[7] = {1, 2, 2, 2, 2, 4, 1};
  int s[3];
  for (int i = 0; i < 3; ++i) s[i] = static_cast<int>(std::lround(12.0f * (a.t[i] + b.t[i]))) % 12;
  const int latt = std::clamp(ops_.LATT, 1, 7) - 1;
  const bool ignore_z = a.r[2][2] + b.r[2][2] <= 0;
  const bool combine_xy = ops_.LAUE >= 4 && field_now_ == 4;
  const bool ignore_x = a.r[0][0] + b.r[0][0] <= 0;
  const bool ignore_y = a.r[1][1] + b.r[1][1] <= 0;
  for (int c = 0; c < kCount[latt]; ++c) {
    int u[3];
    for (int i = 0; i < 3; ++i) u[i] = (s[i] + kCentring[latt][c][i]) % 12;
    bool ok = ignore_z || u[2] == 0;
    if (combine_xy)
      ok = ok && (u[0] + u[1]) % 12 == 0;
    else
      ok = ok && (ignore_x || u[0] == 0) && (ignore_y || u[1] == 0);
    if (ok) return true;
  }
  return false;
}

// The product a·b with its translation snapped to twelfths.
WorkOp Interpreter::SGPROD(const WorkOp& a, const WorkOp& b) const {
  WorkOp p;
  for (int i = 0; i < 3; ++i) {
    float t = a.t[i];
    for (int j = 0; j < 3; ++j) {
      int s = 0;
      for (int k = 0; k < 3; ++k) s += a.r[i][k] * b.r[k][j];
      // Only a crystallographic combination keeps entries of -1, 0 and 1;
      // anything else (a six-fold with cubic three-folds) has no finite group.
      if (s < -1 || s > 1) throw SgError{15};
      p.r[i][j] = s;
      t += static_cast<float>(a.r[i][j]) * b.t[j];
    }
    long n = std::lround(12.0f * (t + 7.0f));
    p.t[i] = static_cast<float>(n % 12) / 12.0f;
  }
  p.mcode = matrix_code(p.r);
  p.tcode = translation_code(p.t);
  return p;
}

// The operator records.
void Interpreter::results() {
  ops_.NOPS = static_cast<int>(held_.size());
  for (std::size_t k = 0; k < held_.size(); ++k)
    write_operator_record(ops_, static_cast<int>(k), held_[k].r, held_[k].t, console_);
  SGLIST();
  if (ops_.LATT == 7) ops_.IUNIQ = -1;
  if (pending18_) ops_.IUNIQ = 4;
}

// Polar axes: x 1, y 2, z 4 for each axis no operator moves, and 8 for the
// [111] axis of a polar group on rhombohedral axes (an operator takes x from
// +z and none from -z). A centrosymmetric group has none.
void Interpreter::SGLIST() {
  int x = 1, y = 2, z = 4, d = 0, e = 1;
  for (int k = 0; k < ops_.NOPS; ++k) {
    if (ops_.R(k, 0, 0) < 1) x = 0;
    if (ops_.R(k, 1, 1) < 1) y = 0;
    if (ops_.R(k, 2, 2) < 1) z = 0;
    if (ops_.R(k, 0, 2) > 0) d = 8;
    if (ops_.R(k, 0, 2) < 0) e = 0;
  }
  ops_.IPOLAR = (x + y + z + d * e) * (1 - ops_.ICENTR);
}

void Interpreter::run(std::string_view symbol) {
  ops_.SGSYM.assign(20, ' ');
  for (std::size_t i = 0; i < 20 && i < symbol.size(); ++i) ops_.SGSYM[i] = symbol[i];
  ops_.ICENTR = 0;
  ops_.IUNIQ = 0;
  try {
    scan(ops_.SGSYM);
    check_fields();
    lattice();
    if (first(1) != kR) sglaue();
    for (int fi = 2; fi <= nf_; ++fi)
      for (int k = 1; k <= fields_[fi - 1].n; ++k)
        if (el(fi, k) == kD) ++dcount_;
    generators();
    results();
  } catch (const SgError&) {
    ops_.IUNIQ = 4;
  }
}

}  // namespace
}  // namespace impl

int matrix_code(const std::array<std::array<int, 3>, 3>& r) {
  static constexpr int w[3] = {81, 9, 1};
  int code = 0;
  for (int i = 0; i < 3; ++i) code += w[i] * (2 * r[i][0] + 3 * r[i][1] + 4 * r[i][2]);
  return code;
}

int SGOPFLG(int matrix_code) {
  for (const impl::OpFlagEntry& e : impl::kOpFlagTable)
    if (e.code == matrix_code) return e.flag;
  return -1;
}

void SGDECODE(std::string_view symbol, SymmetryOps& ops, std::ostream& console) {
  impl::Interpreter(ops, console).run(symbol);
}

}  // namespace vesk
