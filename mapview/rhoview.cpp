#include "mapview/rhoview.hpp"

#include "console/dialogue.hpp"
#include "console/listing.hpp"
#include "console/run_stop.hpp"
#include "experiment/record_store.hpp"
#include "experiment/startup.hpp"

namespace vesk {

void rhoview_main(const std::vector<std::string>& args, std::istream& keyboard, std::ostream& out) {
  UnitTable units;
  Dialogue dialogue(keyboard, out, units);
  RecordStore store(units, out);
  Startup st = STRTRN("RHOVIEW", "SHARED", "TERM", args, dialogue, store);
  Listing listing(out);
  listing.BANNER(st.list_unit, "RHOVIEW", "Crystal structure Fourier map drawing program", PROGDATE(args));
}

}  // namespace vesk
