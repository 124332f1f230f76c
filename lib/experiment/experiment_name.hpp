// The experiment's base name: the stem every file computed beside the experiment file is named from.
#pragma once
#include <string>
#include <string_view>

#include "files/units.hpp"

namespace vesk {

// The experiment file's name cut before its last ".EXP" (or, when the file's
// own name has no ".EXP", before ".exp"): "A.EXP.EXP" is the file of an
// experiment named "A.EXP", whose maps are "A.EXP.FOB" and profiles
// "A.EXP.P01". Only the file's own name is searched, so a directory such as
// "runs.EXP/" is kept whole. A name with neither is returned as it is.
std::string experiment_base_name(std::string_view exp_file);

// The same for the experiment file open on a unit.
std::string experiment_base_name(const UnitTable& units, int exp_unit);

}  // namespace vesk
