// Loading a powder histogram: its header and background records, plot titles and points become current.
#pragma once
#include <ostream>
#include <string>

#include "files/units.hpp"
#include "experiment/record_store.hpp"
#include "patplot/histogram.hpp"
// The load prints the histogram's description first; callers listing the
// experiment's histograms use the same lines.
#include "patplot/histogram_info.hpp"

namespace vesk {

// The whole load of histogram n with type code `code`: description, header
// and background records, plot title and subtitle, and the points. On return
// the histogram is current. `exp_title` is the experiment title (66
// characters). Any fault of the experiment records or the profile file stops
// the run with a message that names it. The arguments come from four owners
// (the experiment's store and units, the histogram list, the command loop's
// histogram, the console), so they are not one struct.
void load_histogram(RecordStore& store, UnitTable& units, int exp_unit, int n, const std::string& code,
                    const std::string& exp_title, CurrentHistogram& hist, std::ostream& out);

}  // namespace vesk
