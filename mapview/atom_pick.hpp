// Orientation of the section from three or four atoms or Fourier peaks.
#pragma once
#include "console/dialogue.hpp"
#include "cryst/symmetry_ops.hpp"
#include "experiment/record_store.hpp"
#include "mapview/viewer_settings.hpp"

namespace vesk {

// The A command: places the section through three or four atoms or peaks of
// the map's phase. Returns 0 when CENTER, UVEC and VVEC of the settings were
// replaced, else 1. ops is used by the atom list (site symmetry).
int ATOMPICK(Dialogue& dialogue, RecordStore& store, int exp_unit, const MapFacts& facts, const SymmetryOps& ops,
             ViewerSettings& s);

}  // namespace vesk
