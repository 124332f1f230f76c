// Choosing the powder histogram to plot: the H and N commands' questions and steps.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "console/dialogue.hpp"

namespace vesk {

// Asks " Enter histogram number" until the answer lies in 1..nhst; the first
// question takes its answer from the typed line (H 3), repetitions prompt.
int ASKHIST(Dialogue& dialogue, int nhst);

// The H command: asks until a powder histogram is chosen. With no histogram,
// or no powder histogram, in the experiment it says so, drops the rest of the
// typed line and returns 0 without asking, since no answer could end the question.
int PICKPOWDER(Dialogue& dialogue, int nhst, const std::vector<std::string>& codes);

// One step from histogram `current` to the next one used in least squares,
// wrapping from the last to the first with a message. nhst must be positive.
int NEXTHIST(std::ostream& out, int nhst, const std::vector<std::string>& codes, int current);

// The N command: the next powder histogram after `current` (0: none yet), or
// 0 when there is none.
int NEXTPOWDER(std::ostream& out, int nhst, const std::vector<std::string>& codes, int current);

}  // namespace vesk
