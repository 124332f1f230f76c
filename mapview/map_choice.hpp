// Choosing and opening one of the experiment's Fourier map files.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "console/dialogue.hpp"
#include "experiment/record_store.hpp"
#include "mapview/map_file.hpp"

namespace vesk {

// The map types in the order they are looked for; a file of a type is named
// after the experiment and the code's first three letters (BENZENE.FOB).
constexpr std::array<std::string_view, 13> kMapTypes = {"FOBS", "FCLC", "DELF", "PTSN", "DPTS", "2FDF", "3FDF",
                                                         "4FDF", "5FDF", "6FDF", "7FDF", "8FDF", "9FDF"};

// Finds the map files of the experiment open on exp_unit, lets the user choose
// one when there are several, and opens it on a free unit from map_unit
// (updated). map_type receives the chosen code (4 characters). The map viewer
// passes mode "OLD". Stops the run when no map can be opened or on "QUIT".
void OPNFMP(Dialogue& dialogue, RecordStore& store, int exp_unit, std::string_view mode, std::string& map_type,
            int& map_unit, MapFile& map);

}  // namespace vesk
