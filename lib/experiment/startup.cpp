/*
 * Takes a program from its command line to an open, checked experiment file. STRTRN gets the name
 * from EXPNAME, opens the file read-only through OPNEXP, which checks the layout version, and then
 * looks for the closing record. Only after these checks does it reopen the file for writing, if
 * the access asked for is not READ. Problems end the run with a console message, so a returned
 * Startup is usable. PROGDATE stands apart and only formats a file date.
 */
#include "experiment/startup.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "console/ioerr.hpp"
#include "console/layout.hpp"
#include "base/run_stop.hpp"

namespace vesk {

namespace {

constexpr char kBel = 7;

// Experiment names are upper case. Only the last component of a path is
// changed: directories keep the case they have on a case-sensitive system.
std::string upcase_name(std::string text) {
  std::size_t slash = text.find_last_of('/');
  std::size_t from = slash == std::string::npos ? 0 : slash + 1;
  std::string tail = text.substr(from);
  UPCASE(tail);
  return text.substr(0, from) + tail;
}

}  // namespace

ExperimentName EXPNAME(std::string_view program, const std::vector<std::string>& args, Dialogue& dialogue) {
  ExperimentName r;
  std::string raw;
  if (args.size() < 2) {
    std::string answer(255, ' ');
    std::string prompt = "Enter the experiment name for " + std::string(program);
    // Asked as a question of its own line (mode 0): the answers typed after
    // the name on that line stay pending for the start-up questions that
    // follow, the screen option first.
    do {
      dialogue.ASKTEXT(prompt, 0, answer);
      // Leading blanks are dropped, and an answer of nothing but blanks or tabs leaves raw empty,
      // so the question is asked again.
      std::size_t b = answer.find_first_not_of(" \t");
      raw = b == std::string::npos ? "" : answer.substr(b);
    } while (raw.empty());
    r.prompted = 1;
  } else {
    raw = args[1].substr(0, std::min<std::size_t>(255, args[1].size()));
  }
  std::string name = upcase_name(raw);
  // The name ends at the first blank or tab, which also removes the padding of a typed answer. For
  // the argument "test.exp" the length is 8, less 4 for the extension, which leaves "TEST".
  std::size_t blank = name.find_first_of(" \t");
  int length = static_cast<int>(blank == std::string::npos ? name.size() : blank);
  if (r.prompted == 0 && name.substr(0, length).find(".EXP") != std::string::npos) length -= 4;
  if (length < 0) length = 0;
  r.name = name.substr(0, length);
  r.length = length;
  // With an error code, current_path does not throw; on failure the directory is just empty.
  std::error_code ec;
  r.directory = std::filesystem::current_path(ec).string();
  return r;
}

int OPNEXP(std::string_view mode, const std::string& file, int& unit, RecordStore& store, Dialogue& dialogue) {
  std::ostream& con = dialogue.console();
  FREEUNIT(dialogue.units(), unit);
  // Cleared so that an error left by an earlier call is not reported for this open. If the open
  // fails without setting errno, 2 is returned, because 0 would mean success.
  errno = 0;
  if (!store.open_file(unit, file, mode != "READ")) return errno ? errno : 2;
  std::string data(68, ' ');
  // Stays 0 when there is no VERSION record, so such a file counts as older than any numbered
  // layout.
  int version = 0;
  if (store.READEXP(unit, std::string_view("     VERSION"), data) == 0) {
    if (!read_layout(data, "(I5)", version)) {
      con << " *** ERROR - The VERSION record of " << file << " cannot be read ***\n";
      run_stop("Program terminated in OPNEXP");
    }
  }
  if (version < kCurrentExpVersion) {
    con << " **** WARNING *****   This is an old EXP file\n";
    write_line(con, "(A,I3,A,I3)", "  It is version ", version, " and current files are version ",
               kCurrentExpVersion);
    con << " Use ALTERX to convert it.\n";
    // An old file may still be read after the warning; any other mode stops here, before a record
    // is written.
    if (mode != "READ") {
      // Converting older layouts is not done here; the file is left as it was.
      con << " This program cannot convert it; the file has not been changed.\n";
      run_stop("Program terminated in OPNEXP");
    }
  } else if (version > kCurrentExpVersion) {
    con << " ******" << kBel << "  This file is from a " << "later version of VESK than this one.\n";
    con << ' ' << kBel << " It cannot be processed with" << " this version of VESK.\n";
    run_stop("Program terminated in OPNEXP");
  }
  return 0;
}

Startup STRTRN(std::string_view program, std::string_view access, std::string_view /*listing*/,
               const std::vector<std::string>& args, Dialogue& dialogue, RecordStore& store) {
  Startup st;
  st.term_unit = 6;
  ExperimentName en = EXPNAME(program, args, dialogue);
  st.name = en.name;
  st.file_name = en.name + ".EXP";
  std::ostream& con = dialogue.console();
  // The first open is read-only whatever access was asked for, so a file that fails a check has
  // never been open for writing.
  int status = OPNEXP("READ", st.file_name, st.exp_unit, store, dialogue);
  if (status != 0) {
    con << " ERROR - File " << st.file_name << " does not exist - check your directory\n";
    IOERR(con, status, st.exp_unit);
  }
  std::string data(68, ' ');
  // The key sorts after ordinary upper-case keys and marks a complete file; only its presence
  // counts, not its data.
  if (store.READEXP(st.exp_unit, std::string_view("ZZZZZZZZZZZZ"), data) != 0) {
    con << " *** ERROR - Experiment file is incomplete ***\n";
    run_stop(" Run terminated in STRTRN");
  }
  if (access != "READ") {
    // The read-only unit is closed first, which also frees its slot in the store. OPNEXP then
    // chooses a unit again and repeats the version check, so exp_unit may change and an old file
    // gets its warning twice.
    store.CLOSISAM(st.exp_unit, "KEEP");
    status = OPNEXP("SHARED", st.file_name, st.exp_unit, store, dialogue);
    if (status != 0) IOERR(con, status, st.exp_unit);
  }
  st.list_unit = st.term_unit;
  return st;
}

std::string PROGDATE(const std::vector<std::string>& args) {
  struct stat sb {};
  bool ok = !args.empty() && ::stat(args[0].c_str(), &sb) == 0;
  // The program argument may be a bare command name found through PATH, which stat cannot resolve
  // from the current directory. Linux's link to the running executable serves then.
  if (!ok) ok = ::stat("/proc/self/exe", &sb) == 0;
  if (!ok) return std::string(24, ' ');
  std::time_t t = sb.st_mtime;
  char buf[64];
  std::tm tm{};
  localtime_r(&t, &tm);
  // The fixed layout takes 3+1+3+1+2+1+8+1+4 = 24 characters. Another length, such as from a
  // five-digit year, gives blanks so that callers always get 24.
  if (std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tm) != 24) return std::string(24, ' ');
  return std::string(buf, 24);
}

}  // namespace vesk
