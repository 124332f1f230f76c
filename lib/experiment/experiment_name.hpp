// The experiment's base name: the stem every file computed beside the experiment file is named from.
#pragma once
#include <string>
#include <string_view>

#include "files/units.hpp"

namespace vesk {

// Which ".EXP" cuts a file name that holds it more than once ("A.EXP.EXP" is
// the file of an experiment named "A.EXP"): the map viewer has always cut at
// the last (maps "A.EXP.FOB"), the pattern plotter at the first (profiles
// "A.P01").
enum class ExpSuffixCut { kFirst, kLast };

// The experiment file's name cut before ".EXP" (or, when the file's own name
// has no ".EXP", before ".exp"); only the file's own name is searched, so a
// directory such as "runs.EXP/" is kept whole. A name with neither is returned
// as it is.
std::string experiment_base_name(std::string_view exp_file, ExpSuffixCut cut = ExpSuffixCut::kFirst);

// The same for the experiment file open on a unit.
std::string experiment_base_name(const UnitTable& units, int exp_unit, ExpSuffixCut cut = ExpSuffixCut::kFirst);

}  // namespace vesk
