// Reading a Fourier map file into the map store, rescaled and in x, y, z order.
#pragma once
#include <array>
#include <ostream>
#include <span>
#include <string>

#include "cryst/symmetry_ops.hpp"
#include "experiment/record_store.hpp"
#include "mapview/map_file.hpp"
#include "mapview/map_store.hpp"

namespace vesk {

// What REDFMP hands back to the caller.
struct MapReadResult {
  std::array<int, 3> steps{};  // step counts in file axis order
  float RHOMIN = 0;
  float RHOMAX = 0;
  float scale = 1;             // map scale factor s: stored rho = true rho * s
  std::string title1 = std::string(66, ' ');
  std::string title2 = std::string(66, ' ');
};

// Reads the map open on `map` into the map store and closes the file: loads the
// phase's space group into ops (Patterson symmetry for PTSN and DPTS maps),
// rescales the densities, lists the map parameters. work holds one section
// (the grid record's values per section) and belongs to the caller. The store
// and ops change only when the whole map has been read and checked.
// Eight arguments: the experiment (store, unit, phase), the open file with its
// work section, and the three things the read fills (ops, store, console lines).
MapReadResult REDFMP(RecordStore& store, int exp_unit, MapFile& map, std::span<float> work, int PHASENO,
                     SymmetryOps& ops, MapStore& mapstore, std::ostream& console);

// The map scale factor for a map whose largest density magnitude is a: 1 when
// a rounds to a power of ten of 0 or 1, else 0.1 to the power n-1 (n the
// nearest integer to log10 a), in single precision.
float map_scale(float a);

// 0.1 to an integer power by repeated squaring in single precision, as the
// compiled power of a real to an integer has always been computed.
float powi(float x, int m);

}  // namespace vesk
