// The space group of a phase as its experiment record gives it.
#pragma once
#include <ostream>

#include "cryst/symmetry_ops.hpp"
#include "experiment/record_store.hpp"

namespace vesk {

// Reads the phase's "SG SYM" record from the experiment and interprets its
// first 20 data characters. A missing record stops the run through RECERR.
void SGLOAD(RecordStore& store, int exp_unit, int phase, SymmetryOps& ops, std::ostream& console);

}  // namespace vesk
