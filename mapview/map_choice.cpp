// Choosing and opening one of the experiment's Fourier map files.
#include "mapview/map_choice.hpp"

#include <algorithm>
#include <filesystem>

#include "console/layout.hpp"
#include "experiment/experiment_name.hpp"
#include "base/run_stop.hpp"
#include "mapview/error_line.hpp"
#include "base/fixed_text.hpp"

namespace vesk {

void OPNFMP(Dialogue& dialogue, RecordStore& store, int exp_unit, std::string_view mode, std::string& map_type,
            int& map_unit, MapFile& map) {
  std::ostream& con = dialogue.console();
  if (mode != "OLD") {
    // Map files are only ever read here; writing them is the job of the
    // program that computes the Fourier syntheses.
    error_line(con, "Map files can only be opened to be read");
    run_stop("Run terminated in OPNFMP");
  }
  const std::string base = experiment_base_name(dialogue.units(), exp_unit) + ".";

  std::string list;
  int entries = 0;
  for (std::string_view code : kMapTypes) {
    std::error_code ec;
    if (std::filesystem::exists(base + std::string(code.substr(0, 3)), ec)) {
      list += std::string(code) + ",";
      ++entries;
    }
  }
  if (entries == 0) {
    error_line(con, "No Fourier map file was found for " + base + "EXP");
    run_stop("Run terminated in OPNFMP");
  }

  FREEUNIT(dialogue.units(), map_unit);
  std::string code(4, ' ');
  // The answer may come from the typed line; but once a "/" has ended the
  // line the question keeps its old answer, so an answer refused twice in a
  // row makes the next question prompt afresh instead of looping for ever.
  int line_mode = 1;
  std::string refused;
  while (true) {
    if (entries == 1) {
      code = list.substr(0, 4);
    } else {
      dialogue.ASKTEXT("Enter map type wanted (" + list + "QUIT)", line_mode, code);
      UPCASE(code);
      // QUIT is the user's own way out of the map question: a normal end.
      if (code == "QUIT") run_stop("Run terminated in OPNFMP", StopStatus::normal);
    }
    // A code that is not one of the files found fails to open, as a typing
    // error should; the question comes again.
    const bool listed = code.find_first_of(", ") == std::string::npos && list.find(code + ",") != std::string::npos;
    if (listed) {
      const std::int64_t words = map_record_words(store, exp_unit, code, con);
      const std::string path = base + code.substr(0, 3);
      if (words > 0) {
        if (map.open(dialogue.units(), map_unit, path, words)) break;
        error_line(con, "The map file " + path + " cannot be opened");
      }
    }
    // With only one map the automatic choice would fail again for ever.
    if (entries == 1) run_stop("Run terminated in OPNFMP");
    line_mode = code == refused ? 0 : 1;
    refused = code;
  }
  map_type = fixed(code, std::max<std::size_t>(map_type.size(), 4));
  write_line(con, "(3A)", " A ", code, " file has been opened");
}

}  // namespace vesk
