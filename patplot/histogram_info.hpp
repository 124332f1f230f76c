// The description of one histogram of the experiment: number, bank, angle or wavelengths, title and status.
#pragma once
#include <ostream>
#include <string>

#include "experiment/record_store.hpp"
#include "patplot/histogram_records.hpp"

namespace vesk {

// Prints the histogram's number, bank, angle or wavelengths and title, then
// what its status character says about it.
void HISTINFO(RecordStore& store, int exp_unit, int n, const std::string& code, std::ostream& out);

}  // namespace vesk
