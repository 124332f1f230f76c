/*
 * Decodes fixed-column text records from the store into integers and type codes; in HISTSUM the
 * count record decides how many code records are read after it.
 */
#include "experiment/summary.hpp"

#include "console/layout.hpp"

namespace vesk {

std::string PHASEKEY(int phase) { return format_layout("(A,I1,A)", "CRS", phase, "  "); }

std::array<int, 9> PHASESUM(RecordStore& store, int unit) {
  std::array<int, 9> types{};
  std::string data(68, ' ');
  store.READEXP(unit, std::string_view(" EXPR NPHAS "), data);
  // Older files write the codes in five-column fields; newer ones in three.
  std::string_view layout = data[2] != ' ' ? "(15I3)" : "(9I5)";
  // A failed decode clears all nine slots, so no partly filled result is returned.
  if (!read_layout(data, layout, types)) types.fill(0);
  return types;
}

void HISTSUM(RecordStore& store, int unit, int& nhst, std::vector<std::string>& codes) {
  std::string data(68, ' ');
  nhst = 0;
  if (store.READEXP(unit, std::string_view(" EXPR  NHST "), data) != 0) return;
  if (!read_layout(data, "(I5)", nhst) || nhst < 0) nhst = 0;
  // Twelve codes to a record, rounded up: 13 histograms need 2 records. The cap of 9 keeps the
  // record number in the key's single digit.
  const int records = std::min((nhst - 1) / 12 + 1, kMaxHistogramCodes / 12);
  // The table only grows; entries beyond the records read keep their earlier codes.
  if (codes.size() < static_cast<std::size_t>(records * 12)) codes.resize(records * 12, std::string(4, ' '));
  for (int l = 1; l <= records; ++l) {
    std::string key = format_layout("(A,I1)", " EXPR  HTYP", l);
    std::string rec(68, ' ');
    store.READEXP(unit, key, rec);
    std::array<std::string, 12> twelve;
    for (auto& c : twelve) c.assign(4, ' ');
    read_layout(rec, "(2X,12(A,1X))", twelve);
    for (int i = 0; i < 12; ++i) codes[(l - 1) * 12 + i] = twelve[i];
  }
}

}  // namespace vesk
