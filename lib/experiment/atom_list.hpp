// The atom list of a phase on the console, with site symmetry and multiplicity.
#pragma once
#include <array>
#include <string_view>

#include "console/dialogue.hpp"
#include "cryst/symmetry_ops.hpp"
#include "experiment/record_store.hpp"

namespace vesk {

// Lists the atoms of a phase on the dialogue's console: all of them (blank
// selection), a serial, a range, a type, or the magnetic ones ("Mag"), with
// site symmetry and multiplicity from the operator set. Pauses every 20
// lines. A stored multiplicity that differs from the site's is rewritten.
// The arguments are those of the routine the map viewer's atom commands have
// always called: the experiment, the phase summary's fields and the dialogue.
void ATLIST(RecordStore& store, int unit, const std::array<int, 9>& phase_types, int phase, int natom,
            std::string_view selection, const SymmetryOps& ops, Dialogue& dialogue);

}  // namespace vesk
