// The hardcopy options A to H: their table and the format each one chooses.
#include <ostream>

#include "console/layout.hpp"
#include "plot/giza_file.hpp"
#include "plot/hardcopy_format.hpp"
#include "plot/hpgl.hpp"
#include "plot/postscript.hpp"

namespace vesk {

// The menu text and the switch in make_hardcopy_format are tied only by the letter: nothing checks
// that a line describes the format its letter makes, so a new option goes into both, and the size
// 8 changes here and in the header. The header's extern declaration gives this const array its
// external linkage.
const HardcopyOption kHardcopyOptions[8] = {
    {'A', "  A    HP Laserjet printer"},     {'B', "  B    PostScript printer"},
    {'C', "  C    EPS PostScript file"},     {'D', "  D    Color PostScript printer"},
    {'E', "  E    Color EPS PostScript file"}, {'F', "  F    Color PDF file"},
    {'G', "  G    Color PNG picture"},       {'H', "  H    Color SVG drawing"},
};

void hardcopy_option_table(std::ostream& out) {
  write_line(out, "(' High resolution hardcopy device:')");
  for (const HardcopyOption& option : kHardcopyOptions) write_line(out, "(A)", option.table_line);
}

std::unique_ptr<HardcopyFormat> make_hardcopy_format(char option, std::ostream& console, UnitTable& units) {
  switch (option) {
    case 'A': return std::make_unique<HpglFormat>(console, units);
    // The two flags are colour, then EPS: D is (true, false), a colour file for the whole run.
    case 'B': return std::make_unique<PostScriptFormat>(false, false, console, units);
    case 'C': return std::make_unique<PostScriptFormat>(false, true, console, units);
    case 'D': return std::make_unique<PostScriptFormat>(true, false, console, units);
    case 'E': return std::make_unique<PostScriptFormat>(true, true, console, units);
    case 'F': return std::make_unique<GizaFileFormat>(GizaFileFormat::kPdf, console, units);
    case 'G': return std::make_unique<GizaFileFormat>(GizaFileFormat::kPng, console, units);
    // H lands here, and so does any other character, a lower-case 'a' included, without an error:
    // the letter must be checked and in upper case before the call.
    default: return std::make_unique<GizaFileFormat>(GizaFileFormat::kSvg, console, units);
  }
}

}  // namespace vesk
