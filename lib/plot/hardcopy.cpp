// Hardcopy files: the recording of a plot copied into HP-GL, PostScript printer or EPS files.
#include <cerrno>
#include <filesystem>
#include <string>

#include "console/ioerr.hpp"
#include "console/layout.hpp"
#include "plot/plotter.hpp"

namespace vesk {

namespace {

// The PostScript procedures the recordings use, one definition per line.
constexpr const char* kProcedureSet[] = {
    "/CBf {/Courier-Bold findfont} bind def",
    "/Cf {/Courier findfont} bind def",
    "/ABf {/Arial-Bold findfont} bind def",
    "/Af {/Arial findfont} bind def",
    "/TBf {/TimesNewRoman-Bold findfont} bind def",
    "/Tf {/TimesNewRoman findfont} bind def",
    "/sf {scalefont setfont} bind def",
    "/r {rotate} bind def",
    "/gct {gsave currentpoint transform} bind def",
    "/gr {grestore} bind def",
    "/s {show} bind def",
    "/ms {moveto show} bind def",
    "/m {moveto} bind def",
    "/n {newpath} bind def",
    "/l {lineto} bind def",
    "/st {gsave stroke grestore} bind def",
    "/sd {setdash} bind def",
    "/slw {setlinewidth} bind def",
    "/srgb {setrgbcolor} bind def",
    "/t {translate} bind def",
};

}  // namespace

void Plotter::ask_eps_name(std::string& file_name) {
  std::string answer(8, ' ');
  while (true) {
    dialogue_.ASKTEXT("Enter file name for EPS file (1-8chars. no extension)", 1, answer);
    // The extension is always ours; a name with a period is asked again.
    if (answer.find_first_not_of(' ') == std::string::npos || answer.find('.') != std::string::npos) continue;
    std::string name = answer.substr(0, answer.find(' ')) + ".EPS";
    std::error_code ec;
    if (std::filesystem::exists(name, ec)) {
      std::string overwrite(1, ' ');
      dialogue_.ASKTEXT("File exists, overwrite? (Y,<N>)", 0, overwrite);
      UPCASE(overwrite);
      if (overwrite != "Y") continue;
    }
    file_name = name;
    return;
  }
}

void Plotter::open_hardcopy(const std::string& file_name) {
  int unit = 50;
  FREEUNIT(units_, unit);
  errno = 0;
  hardcopy_.open(file_name, std::ios::out | std::ios::trunc);
  if (!hardcopy_) {
    hardcopy_.clear();
    IOERR(dialogue_.console(), errno != 0 ? errno : kIoReadError, unit);
  }
  hardcopy_unit_ = unit;
  units_.claim(unit, file_name);
}

void Plotter::close_hardcopy() {
  hardcopy_.flush();
  const bool ok = static_cast<bool>(hardcopy_);
  const int unit = hardcopy_unit_;
  hardcopy_.close();
  hardcopy_.clear();
  units_.release(hardcopy_unit_);
  hardcopy_unit_ = 0;
  if (!ok) IOERR(dialogue_.console(), errno != 0 ? errno : kIoReadError, unit);
}

void Plotter::copy_to_hardcopy() {
  ++page_count_;
  std::string file_name = hardcopy_file_name();
  if (eps()) {
    title_.assign(80, ' ');
    dialogue_.TERMREAD("Enter title: ", title_);
    page_count_ = 1;
    ask_eps_name(file_name);
  }
  if (!hardcopy_.is_open()) open_hardcopy(file_name);

  std::ifstream recorded(kRecordingFile);
  if (!recorded) IOERR(dialogue_.console(), errno != 0 ? errno : kIoReadError, recording_unit_);

  std::ostream& out = hardcopy_;
  if (hardcopy_option_ == 'A') {
    write_line(out, "(' IN;PS10364,7961')");
  } else {
    if (page_count_ == 1) {
      if (eps()) {
        write_line(out, "('%!PS-Adobe-3.0 EPSF-3.0')");
      } else {
        write_line(out, "('%!PS-Adobe-3.0')");
      }
      write_line(out, "('%%Creator: VESK')");
      if (eps()) {
        write_line(out, "('%%Title: ',A)", title_);
        write_line(out, "('%%BoundingBox: -1 -1 330 255')");
        write_line(out, "('%%Pages: 1 1')");
      } else {
        write_line(out, "('%%Pages: (atend)')");
      }
      write_line(out, "('%%DocumentSuppliedResources: procset VESK_plots')");
      write_line(out, "('%%EndComments')");
      write_line(out, "('%%BeginProlog')");
      write_line(out, "('%%BeginResource: procset VESK_plots')");
      for (const char* line : kProcedureSet) write_line(out, "(A)", line);
      write_line(out, "('%%EndResource')");
      write_line(out, "('%%EndProlog')");
      if (eps()) {
        write_line(out, "('%%Page: 1 1')");
        write_line(out, "('0.1 0.1 scale')");
      }
    }
    if (!eps()) {
      write_line(out, "('%%Page: ',2I3)", page_count_, page_count_);
      write_line(out, "('0.224 0.224 scale')");
      // Landscape: the long side of the plot along the long side of the paper.
      write_line(out, "('2550 0 t 90 r 75 -75 t')");
    }
  }

  std::string line;
  while (std::getline(recorded, line)) {
    std::size_t n = line.find_last_not_of(' ');
    line.resize(n == std::string::npos ? 1 : n + 1, ' ');
    write_line(out, "(A)", line);
  }
  if (recorded.bad()) IOERR(dialogue_.console(), kIoReadError, recording_unit_);

  // Resets the printer and ejects the page.
  if (hardcopy_option_ == 'A') write_line(out, "(A,'%0A',A,'E')", "\x1b", "\x1b");
  hardcopy_.flush();
  check_written(hardcopy_, hardcopy_unit_);
}

}  // namespace vesk
