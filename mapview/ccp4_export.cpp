#include "mapview/ccp4_export.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <sstream>

// The only file of the programs that sees gemmi: its headers are large, and
// only the CCP4/MRC writer needs the format and the space-group table.
#include <gemmi/ccp4.hpp>
#include <gemmi/symmetry.hpp>

#include "console/layout.hpp"
#include "files/pending_file.hpp"
#include "mapview/dsn6.hpp"
#include "mapview/section.hpp"

namespace vesk {

namespace impl {

// The blank-separated fields of a symbol, upper-cased.
std::vector<std::string> symbol_fields(std::string_view symbol) {
  std::vector<std::string> fields;
  std::istringstream in{std::string(symbol)};
  for (std::string f; in >> f;) {
    for (char& c : f) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    fields.push_back(f);
  }
  return fields;
}

const gemmi::SpaceGroup* find_group(const std::vector<std::string>& fields, const std::string& suffix) {
  std::string name;
  for (const std::string& f : fields) name += (name.empty() ? "" : " ") + f;
  try {
    return gemmi::find_spacegroup_by_name(name + suffix);
  } catch (const std::exception&) {
    return nullptr;  // a symbol the table cannot parse is simply not known
  }
}

}  // namespace impl

int ccp4_space_group_number(std::string_view symbol) {
  std::vector<std::string> fields = impl::symbol_fields(symbol);
  if (fields.size() < 2) return 0;
  // A rhombohedral group is written on hexagonal axes unless its symbol ends
  // in R (rhombohedral axes) or H; the number is the same for both settings.
  std::string suffix;
  if (fields[0] == "R" && (fields.back() == "R" || fields.back() == "H")) {
    suffix = ":" + fields.back();
    fields.pop_back();
  }
  if (const gemmi::SpaceGroup* sg = impl::find_group(fields, suffix)) return sg->number;
  // Cubic symbols are often written without the bar on the three-fold
  // (F d 3 m for F d -3 m, P a 3 for P a -3); the short symbol has none.
  if (fields.size() >= 3 && fields[2] == "3") {
    fields[2] = "-3";
    if (const gemmi::SpaceGroup* sg = impl::find_group(fields, suffix)) return sg->number;
  }
  return 0;
}

namespace impl {

// The symmetry operations as the sampler tries them, in whole twelfths:
// rotation, translation plus centring vector, and the inversion when the
// group is centrosymmetric.
struct GridOperation {
  std::array<std::array<int, 3>, 3> R{};  // R[row][column]
  std::array<long long, 3> t12{};
  int sign = 1;
};

std::vector<GridOperation> grid_operations(const SymmetryOps& ops) {
  const int nops = std::clamp(ops.NOPS, 1, 24), ncent = std::clamp(ops.NCENT, 1, 4);
  std::vector<GridOperation> list;
  for (int k = 0; k < nops; ++k)
    for (int m = 0; m < ncent; ++m)
      for (int sign : {1, -1}) {
        if (sign < 0 && ops.ICENTR != 1) continue;
        GridOperation g;
        for (int i = 0; i < 3; ++i) {
          for (int j = 0; j < 3; ++j) g.R[i][j] = ops.R(k, i, j);
          g.t12[i] = ops.T12(k, i) + std::lround(12.0f * ops.CENTV[m][i]);
        }
        g.sign = sign;
        list.push_back(g);
      }
  return list;
}

}  // namespace impl

std::vector<float> whole_cell_densities(const MapStore& map, const SymmetryOps& ops) {
  // A cell grid point is carried by each operation, in the order the map
  // viewer's sampler tries them, onto another point of the grid; the first that
  // lands in the stored box gives its stored value, exactly what the sampler
  // returns on a grid point. This is done in whole numbers: the sampler's own
  // single-precision coordinates can fall a hair outside the box at its faces.
  // Should an operation land between grid points (a grid that does not suit
  // the symmetry), the point is left to the sampler, which interpolates.
  const std::array<long long, 3> n{map.NDIV[0], map.NDIV[1], map.NDIV[2]};
  const long long P = n[0] * n[1] * n[2];
  const long long D = 12 * P;  // fractional coordinates are held as multiples of 1/D
  const std::vector<impl::GridOperation> operations = impl::grid_operations(ops);
  std::vector<float> out(static_cast<std::size_t>(P), 0.0f);
  std::array<long long, 3> idx{};
  std::size_t at = 0;
  for (idx[2] = 0; idx[2] < n[2]; ++idx[2])
    for (idx[1] = 0; idx[1] < n[1]; ++idx[1])
      for (idx[0] = 0; idx[0] < n[0]; ++idx[0], ++at) {
        bool on_grid = true, found = false;
        for (const impl::GridOperation& op : operations) {
          std::array<long long, 3> g{};
          bool inside = true;
          for (int r = 0; r < 3 && on_grid; ++r) {
            long long x = op.t12[r] * P;
            for (int j = 0; j < 3; ++j) x += op.R[r][j] * idx[j] * (D / n[j]);
            const long long scaled = op.sign * x * n[r];
            if (scaled % D != 0) {
              on_grid = false;
              break;
            }
            long long gr = (scaled / D - map.NSTART[r]) % n[r];
            if (gr < 0) gr += n[r];
            g[r] = gr;
            inside = inside && gr < map.NSTEP[r];
          }
          if (!on_grid) break;
          if (inside) {
            const std::size_t element =
                static_cast<std::size_t>(g[0] + map.NSTEP[0] * (g[1] + static_cast<long long>(map.NSTEP[1]) * g[2]));
            out[at] = map.density(static_cast<float>(map.MAPVAL[element]));
            found = true;
            break;
          }
        }
        if (!on_grid && !found) {
          MapSampler sampler;  // fresh: the search starts with the first operation, as above
          sampler.use_map(map, ops);
          const Vec3 point{static_cast<float>(idx[0]) / static_cast<float>(n[0]),
                            static_cast<float>(idx[1]) / static_cast<float>(n[1]),
                            static_cast<float>(idx[2]) / static_cast<float>(n[2])};
          float rho = 0.0f;
          sampler.SAMPLEMAP(point, rho);
          out[at] = rho;
        }
      }
  return out;
}

std::string ccp4_file_name(const std::string& exp_file, const std::string& map_type) {
  // The DSN6 file's name with the extension model builders expect for CCP4 maps.
  std::string name = dsn6_file_name(exp_file, map_type);
  return name.substr(0, name.size() - 4) + ".ccp4";
}

bool CCP4OUT(const UnitTable& units, int exp_unit, const MapFacts& facts, const MapStore& map,
             const SymmetryOps& ops, std::ostream& console) {
  const std::string exp_file = units.name(exp_unit);
  const std::string name = ccp4_file_name(exp_file, facts.map_type);
  auto error = [&](const std::string& what) {
    write_line(console, "(3A)", " *** ERROR - ", what, " ***");
    return false;
  };
  long long stored = 1, cell = 1;
  for (int k = 0; k < 3; ++k) {
    stored *= map.NSTEP[k] > 0 ? map.NSTEP[k] : 0;
    cell *= map.NDIV[k] > 0 ? map.NDIV[k] : 0;
    if (cell > kCcp4MaxPoints) cell = kCcp4MaxPoints + 1;
  }
  if (stored <= 0 || cell <= 0 || static_cast<long long>(map.MAPVAL.size()) < stored)
    return error("No map is held, so no CCP4/MRC file was written");
  if (cell > kCcp4MaxPoints)
    return error("CCP4/MRC file " + name + " not written: the cell grid has more than " +
                 std::to_string(kCcp4MaxPoints) + " points");

  gemmi::Ccp4<float> ccp4;
  try {
    ccp4.grid.unit_cell.set(facts.CELLABC[0], facts.CELLABC[1], facts.CELLABC[2], facts.CELLANG[0],
                            facts.CELLANG[1], facts.CELLANG[2]);
    // No space group on the grid itself: the file covers the whole cell, so
    // readers need no symmetry operators to expand it, and gemmi's would be
    // in its own setting, not necessarily the experiment's origin.
    ccp4.grid.set_size_without_checking(map.NDIV[0], map.NDIV[1], map.NDIV[2]);
    ccp4.grid.data = whole_cell_densities(map, ops);
    ccp4.update_ccp4_header(2, true);
    ccp4.set_header_i32(23, ccp4_space_group_number(ops.SGSYM));
    // Label 1 names the experiment and map type, label 2 is the problem title
    // (columns 3 to 52 of the title record, as the plot titles show it).
    std::string label = "Experiment " + std::filesystem::path(exp_file).stem().string() + ", map type " +
                        facts.map_type;
    std::string title = facts.title1.substr(0, 50);
    while (!title.empty() && title.back() == ' ') title.pop_back();
    label.resize(80, ' ');
    title.resize(80, ' ');
    ccp4.set_header_i32(56, 2);
    ccp4.set_header_str(57, label);
    ccp4.set_header_str(77, title);
  } catch (const std::exception& e) {
    return error("CCP4/MRC file " + name + " not written: " + e.what());
  }

  // Written under a name of its own in the same folder and renamed when
  // complete: a failed write leaves no partial file, and two runs never
  // share a temporary file.
  PendingFile pending(name);
  if (!pending.created()) return error("CCP4/MRC file " + name + " cannot be created");
  std::error_code ec;
  const auto expected = static_cast<std::uintmax_t>(4 * (ccp4.ccp4_header.size() + ccp4.grid.data.size()));
  bool written = true;
  try {
    ccp4.write_ccp4_map(pending.path());
  } catch (const std::exception&) {
    written = false;
  }
  // The writer does not report a short write; the file's size does.
  written = written && std::filesystem::file_size(pending.path(), ec) == expected && !ec;
  if (!written || !pending.commit()) return error("CCP4/MRC file " + name + " could not be written");
  write_line(console, "(' CCP4/MRC map written to ',A,': whole cell of',I5,' x',I5,' x',I5,' grid points')", name,
             map.NDIV[0], map.NDIV[1], map.NDIV[2]);
  return true;
}

}  // namespace vesk
