// Symmetry images of an atom position, its site multiplicity and site symmetry.
#include "cryst/sitesym.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "console/layout.hpp"

namespace vesk {

// fmod keeps the sign of its argument, so -0.25 becomes 0.75 by adding 1. The outer fmod brings
// 1.25 back to 0.25 for a positive input, and also catches a tiny negative value whose sum rounds
// up to 1.
float FRAC01(float x) { return std::fmod(std::fmod(x, 1.0f) + 1.0f, 1.0f); }

void FRAC01(Vec3& xyz) {
  for (float& x : xyz) x = FRAC01(x);
}

namespace impl {

// Terms accumulate, so "-x+y,y,z" sets r[0] = -1, r[3] = 1, r[4] = 1 and r[8] = 1. The sign
// returns to + after each letter and comma, other characters are skipped, and a third comma ends
// the reading.
std::array<int, 9> rotation_from_xyz(const char* xyz) {
  std::array<int, 9> r{};
  int row = 0;
  int sign = 1;
  for (const char* c = xyz; *c != '\0' && row < 3; ++c) {
    switch (*c) {
      case ',': ++row; sign = 1; break;
      case '+': sign = 1; break;
      case '-': sign = -1; break;
      case 'x': case 'y': case 'z':
        r[row + 3 * (*c - 'x')] += sign;
        sign = 1;
        break;
      default: break;
    }
  }
  return r;
}

namespace {

// The elements lie in the same column order as the first nine of a SYMOP record, so SITESYM can
// compare whole arrays.
struct TableRotation {
  std::array<int, 9> r;
  long long value;
};

// The operation table as matrices, built once from its x,y,z texts.
const std::array<TableRotation, 38>& table_rotations() {
  static const std::array<TableRotation, 38> rotations = [] {
    std::array<TableRotation, 38> t{};
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = {rotation_from_xyz(kSiteOperations[i].xyz), kSiteOperations[i].value};
    return t;
  }();
  return rotations;
}

// Differences are not wrapped across the cell edge; both positions must already be reduced as
// EQUIVPOS does it.
bool same_site(const Vec3& a, const Vec3& b) {
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(a[i] - b[i]) >= kSameSite) return false;
  }
  return true;
}

}  // namespace
}  // namespace impl

std::vector<EquivImage> EQUIVPOS(const Vec3& xyz, const SymmetryOps& ops) {
  // Guard the counts so that a half-built operator set cannot index past its tables.
  const int nops = std::clamp(ops.NOPS, 1, 24);
  const int ncent = std::clamp(ops.NCENT, 1, 4);
  const int ninv = ops.ICENTR == 1 ? 2 : 1;
  Vec3 p = xyz;
  FRAC01(p);
  std::vector<EquivImage> images;
  images.reserve(static_cast<std::size_t>(nops * ncent * ninv));
  for (int c = 0; c < ncent; ++c) {
    for (int inv = 0; inv < ninv; ++inv) {
      for (int k = 0; k < nops; ++k) {
        EquivImage im{};
        for (int i = 0; i < 3; ++i) {
          float s = ops.R(k, i, 0) * p[0] + ops.R(k, i, 1) * p[1] + ops.R(k, i, 2) * p[2] +
                    static_cast<float>(ops.T12(k, i)) / 12.0f;
          // The inversion is at the origin, so it negates the operator's translation too. The
          // centring vector is added afterwards and keeps its sign.
          if (inv == 1) s = -s;
          s = FRAC01(s + ops.CENTV[c][i]);
          // Values just below 1 are folded to 0, since same_site would see 0.99995 and 0 as far
          // apart.
          if (s > 0.9999f) s = 0.0f;
          im.xyz[i] = s;
        }
        // Operator 2 with the second centring vector, inverted, gives -102. Operator numbers stay
        // at 24 or below, so SITESYM can recover them with % 100.
        im.code = (k + 1 + 100 * c) * (inv == 1 ? -1 : 1);
        im.distinct = true;
        for (const EquivImage& earlier : images) {
          if (impl::same_site(earlier.xyz, im.xyz)) {
            im.distinct = false;
            break;
          }
        }
        // The empty test must come first: the first image has no front() to compare with and fixes
        // itself by definition.
        im.fixes = images.empty() || impl::same_site(images.front().xyz, im.xyz);
        images.push_back(im);
      }
    }
  }
  return images;
}

SiteSymmetry SITESYM(const Vec3& xyz, const SymmetryOps& ops, std::ostream& console) {
  constexpr long long kHexagonalAxes = 1073741824;  // bit 30
  const std::vector<EquivImage> images = EQUIVPOS(xyz, ops);
  SiteSymmetry site;
  // The hexagonal flag keeps sums from hexagonal axes apart from equal sums on other axes in the
  // symbol lookup.
  long long code = (ops.LAUE >= 8 && ops.LAUE <= 12) ? kHexagonalAxes : 0;
  int nfix = 0;
  for (const EquivImage& im : images) {
    if (!im.fixes) continue;
    ++nfix;
    const int k = std::abs(im.code) % 100 - 1;
    const int sign = im.code < 0 ? -1 : 1;
    std::array<int, 9> r{};
    // Only the rotation part counts; translations have already done their work in deciding whether
    // the image fixes the site.
    for (int e = 0; e < 9; ++e) r[e] = sign * ops.SYMOP[k][e];
    for (const impl::TableRotation& t : impl::table_rotations()) {
      if (t.r == r) {
        code += t.value;
        break;
      }
    }
  }
  site.mult = static_cast<int>(images.size()) / nfix;  // nfix >= 1: the first image fixes itself
  // The flag alone means that no fixing operation added a value, so the site shares code 0 with
  // the other axes.
  if (code == kHexagonalAxes) code = 0;
  site.code = code;
  for (const impl::SiteSymbol& s : impl::kSiteSymbols) {
    if (s.code == code) {
      site.symbol = s.symbol;
      return site;
    }
  }
  // The multiplicity and the code are already set here, so the caller still gets both along with
  // the error symbol.
  write_line(console, "(' *** Site symmetry code',I12,' is not known ***')", code);
  site.symbol = "ERROR   ";
  return site;
}

}  // namespace vesk
