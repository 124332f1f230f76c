// The records of the map's phase that the map viewer reads from the experiment.
#pragma once
#include <ostream>

#include "experiment/record_store.hpp"
#include "mapview/viewer_settings.hpp"

namespace vesk {

// The number of atoms of the phase; 0 when the phase has no atom count. An
// unreadable count stops the run through the record-problem report.
int atom_count(RecordStore& store, int exp_unit, int phase, std::ostream& console);

// The phase facts the viewer needs from the experiment: phase types, the
// phase of the Fourier maps and its cell. A missing or unusable record stops
// the run through the record-problem report.
void read_phase_facts(RecordStore& store, int exp_unit, MapFacts& facts, std::ostream& console);

}  // namespace vesk
