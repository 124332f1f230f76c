// Symmetry images of an atom position, its site multiplicity and site symmetry.
#pragma once
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "cryst/cellmath.hpp"
#include "cryst/symmetry_ops.hpp"

namespace vesk {

// x reduced to [0,1): ((x mod 1) + 1) mod 1.
float FRAC01(float x);
void FRAC01(Vec3& xyz);

// One image of a position under one operation of the space group.
struct EquivImage {
  Vec3 xyz;       // reduced to [0,1), coordinates above 0.9999 taken as 0
  int code;       // operator number (1-based) + 100*(centring vector - 1); negative when inverted
  bool distinct;  // not equal to an earlier image
  bool fixes;     // equal to the first image: the operation leaves the position in place
};

// Two images are the same site when every coordinate differs by less than this.
constexpr float kSameSite = 0.0002f;

// Every image of xyz: for each centring vector, the operators and (with
// ICENTR = 1) their negatives, in that order; the first image is the position
// itself. NCENT*(1+ICENTR)*NOPS images in all.
std::vector<EquivImage> EQUIVPOS(const Vec3& xyz, const SymmetryOps& ops);

struct SiteSymmetry {
  int mult = 0;                              // site multiplicity
  std::string symbol = std::string(8, ' ');  // e.g. "2/M(010)", "  MMM   "; "ERROR   " when unknown
  long long code = 0;                        // the site code looked up in the symbol table
};

// Site multiplicity (images / operations that fix the site) and the 8-character
// site-symmetry symbol. A site code missing from the symbol table is printed
// on the console and gives "ERROR   ".
SiteSymmetry SITESYM(const Vec3& xyz, const SymmetryOps& ops, std::ostream& console);

namespace impl {
// The fixed site-symmetry tables (sitesym_tables.cpp).
struct SiteOperation {
  const char* xyz;  // the rotation as the image of x,y,z, e.g. "-x+y,y,z"
  long long value;  // what it adds to the site code
};
struct SiteSymbol {
  long long code;
  const char* symbol;  // 8 characters
};
extern const SiteOperation kSiteOperations[38];
extern const SiteSymbol kSiteSymbols[151];
// A rotation written as the image of x,y,z ("x-y,-y,-z"), column by column.
std::array<int, 9> rotation_from_xyz(const char* xyz);
}  // namespace impl

}  // namespace vesk
