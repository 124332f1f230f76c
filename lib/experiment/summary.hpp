// The experiment's summary records: phase types, histogram count and types.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "experiment/record_store.hpp"

namespace vesk {

// "CRS", the phase digit and two blanks: the prefix of every phase record.
std::string PHASEKEY(int phase);

// The type code of phase slots 1 to 9 (0 = unused).
std::array<int, 9> PHASESUM(RecordStore& store, int unit);

// The histogram type code table can address 9 code records of 12 codes.
constexpr int kMaxHistogramCodes = 108;

// NHST and the 4-character type code of each histogram (codes[0] is histogram 1).
// A missing count record leaves nhst 0 and the table untouched.
void HISTSUM(RecordStore& store, int unit, int& nhst, std::vector<std::string>& codes);

}  // namespace vesk
