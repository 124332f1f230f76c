// Orientation of the section from three or four atoms or Fourier peaks.
#pragma once
#include <array>

#include "console/dialogue.hpp"
#include "cryst/symmetry_ops.hpp"
#include "experiment/record_store.hpp"
#include "mapview/viewer_settings.hpp"

namespace vesk {

// The A command. Returns 0 when CENTER, UVEC and VVEC were replaced, else 1.
// ops is used by the atom list (site symmetry).
int ATOMPICK(Dialogue& dialogue, RecordStore& store, int exp_unit, const std::array<int, 9>& PHASETYP, int PHASENO,
             const SymmetryOps& ops, Vec3f& CENTER, Vec3f& UVEC, Vec3f& VVEC);

}  // namespace vesk
