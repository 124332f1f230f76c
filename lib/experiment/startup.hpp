// Start-up of both programs: the experiment name, opening and checking the experiment file.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "console/dialogue.hpp"
#include "experiment/record_store.hpp"

namespace vesk {

// The layout version of experiment files this system reads and writes.
constexpr int kCurrentExpVersion = 6;

struct ExperimentName {
  std::string name;       // upper case, without ".EXP"
  int length = 0;
  std::string directory;  // the current directory
  int prompted = 0;       // 1 when the name was asked for
};

struct Startup {
  int exp_unit = 0;
  int list_unit = 6;
  int term_unit = 6;
  std::string name;       // the experiment name, without ".EXP"
  std::string file_name;  // name + ".EXP", as opened
};

// The experiment name from the command line (args[1]) or asked for.
ExperimentName EXPNAME(std::string_view program, const std::vector<std::string>& args, Dialogue& dialogue);

// Opens an existing experiment file on a free unit and checks its layout
// version; returns 0 when open, else the I/O status of the failed open.
int OPNEXP(std::string_view mode, const std::string& file, int& unit, RecordStore& store, Dialogue& dialogue);

// Returns only when the experiment is open, attached and complete.
Startup STRTRN(std::string_view program, std::string_view access, std::string_view listing,
               const std::vector<std::string>& args, Dialogue& dialogue, RecordStore& store);

// The program file's modification date as 24 characters ("Thu Jan  4 09:30:00 2001"),
// or 24 blanks.
std::string PROGDATE(const std::vector<std::string>& args);

}  // namespace vesk
