// The map written as a CCP4/MRC map file that covers the whole unit cell.
//
// The file is what crystallographic model builders read directly: a 1024-byte
// header (grid, cell, axis order, space group, density statistics, labels)
// and one 32-bit real per grid point, x fastest. Unlike the DSN6 file, which
// holds only the stored box, every grid point of the cell is filled through
// the crystal symmetry, so the map shows around every atom of the structure.
#pragma once
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "files/units.hpp"
#include "cryst/symmetry_ops.hpp"
#include "mapview/map_store.hpp"
#include "mapview/viewer_settings.hpp"

namespace vesk {

// The largest cell grid written (four bytes a point): a finer grid is refused.
constexpr long long kCcp4MaxPoints = 50000000;

// The space-group number (1 to 230) of a symbol as an experiment holds it
// ("P b c a", "P 21/c", "R -3 m", "R 3 m R", "F d 3 m"); 0 when it is not known.
int ccp4_space_group_number(std::string_view symbol);

// The density at every grid point of the cell, x fastest, then y, then z
// (NDIV[0]*NDIV[1]*NDIV[2] values): the value the map viewer's sampling gives
// there through the symmetry operators, 0 where no equivalent is stored. The
// map store must hold a map and the grid must not exceed kCcp4MaxPoints.
std::vector<float> whole_cell_densities(const MapStore& map, const SymmetryOps& ops);

// The file name for an experiment file name and map type: ABC.EXP, FOBS -> ABC_FOBS.ccp4.
std::string ccp4_file_name(const std::string& exp_file, const std::string& map_type);

// The W command: writes NAME_TYPE.ccp4 beside the experiment (replacing an old
// one) from the map store, for maps of any section axis. A map that cannot be
// written is reported in one line and leaves no file; returns true when written.
bool CCP4OUT(const UnitTable& units, int exp_unit, const MapFacts& facts, const MapStore& map,
             const SymmetryOps& ops, std::ostream& console);

}  // namespace vesk
