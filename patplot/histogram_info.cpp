// The description of one histogram of the experiment: number, bank, angle or wavelengths, title and status.
#include "patplot/histogram_info.hpp"

#include <string_view>

#include "console/layout.hpp"
#include "base/fixed_text.hpp"
#include "patplot/histogram_records.hpp"

namespace vesk {

namespace {

// What the status character (4 of the type code) says about the histogram's
// part in least squares and the preparation it still needs.
void status_lines(const std::string& code, std::ostream& out) {
  // A code shorter than four characters has a blank status here and is reported as used in least
  // squares.
  const char kind = code_char(code, 1), status = code_char(code, 4);
  if (status == ' ') {
    write_line(out, "(' **** Histogram will be used in least-squares')");
  } else if (status == '*') {
    // This test comes before the split by kind, so '*' gives the same line for powder and
    // single-crystal histograms.
    write_line(out, "(' **** Histogram will not be used in least-squares')");
  } else if (kind == 'P') {
    // Any other powder status gets this general line first; a letter without a line of its own,
    // such as D, gets nothing more.
    write_line(out, "(' Histogram is not ready to be used in least-squares')");
    if (status == 'R') write_line(out, "(' Histogram needs to be processed by HISTPREP')");
    if (status == 'E') write_line(out, "(' Minimum d-spacing must be set before processing by HISTPREP')");
    if (status == 'X') write_line(out, "(' Histogram is the VICTIM of an aborted HISTPREP run')");
  } else if (kind == 'S') {
    // Single-crystal statuses have no general line, so an unlisted letter prints nothing at all,
    // as does a code that begins with neither P nor S.
    switch (status) {
      case 'R': write_line(out, "(' Histogram needs to be processed by SCDPREP')"); break;
      case 'F': write_line(out, "(' Histogram peak positions have been determined by PEAKMARK')"); break;
      case 'G': write_line(out, "(' Histogram peak positions determined by PEAKMARK, but will NOT be used')"); break;
      case 'I': write_line(out, "(' Histogram intensity data has been generated with BOXCOUNT')"); break;
      case 'N':
        write_line(out, "(' New SCD histogram which has not been processed with either PEAKMARK or BOXCOUNT')");
        break;
      case 'X': write_line(out, "(' Histogram is the VICTIM of an aborted SCDPREP run')"); break;
      default: break;
    }
  }
}

}  // namespace

// Reads the title, picks the header records and the form of the first line by the first three
// characters of the code, and leaves the fourth to status_lines.
void HISTINFO(RecordStore& store, int exp_unit, int n, const std::string& code, std::ostream& out) {
  const std::string pre = histogram_key_prefix(n);
  std::string title(66, ' ');
  std::string data(68, ' ');
  // The title starts in column 3 of the record. When the read fails it stays at 66 blanks, and the
  // Title line is still printed.
  if (store.READEXP(exp_unit, std::string_view(pre + "  HNAM"), data) == 0) title = data.substr(2, 66);
  const std::string title60 = title.substr(0, 60);
  // Padding to four characters first keeps substr and kind[2] within the text even for a short or
  // empty code.
  const std::string kind = fixed(code, 4).substr(0, 3);
  auto read = [&](const char* name, std::string_view layout, auto&... targets) {
    read_record(store, exp_unit, pre + name, layout, "HISTINFO", out, targets...);
  };
  // This and the values below start at zero because an absent record leaves its target alone; the
  // line then shows bank 0 or angle 0.00.
  int bank = 0;
  // Every powder kind but the unknown ones names its bank first.
  if (kind == "PNT" || kind == "PXE" || kind == "PNC" || kind == "PXC") read(" BANK ", "(I5)", bank);
  if (kind == "PNT" || kind == "PXE") {
    float angle = 0.0f;
    // The angle lies in columns 11 to 20 of BNKPAR for time of flight, but in the first ten
    // columns of ICONS for energy-dispersive data.
    if (kind[2] == 'T')
      read("BNKPAR", "(10X,F10.0)", angle);
    else
      read(" ICONS", "(F10.0)", angle);
    write_line(out, "(' Histogram no. ',I3,' Bank no.',I3,' Two-theta = ',F8.2,/,' Title: ',A)", n, bank, angle,
               title60);
  } else if (kind == "PNC") {
    float lambda = 0.0f;
    read(" ICONS", "(F10.0)", lambda);
    write_line(out, "(' Histogram no. ',I3,' Bank no.',I3,' Lambda = ',F8.5,/,' Title: ',A)", n, bank, lambda,
               title60);
  } else if (kind == "PXC") {
    float lambda1 = 0.0f, lambda2 = 0.0f;
    read(" ICONS", "(2F10.0)", lambda1, lambda2);
    write_line(out, "(' Histogram no. ',I3,' Bank no.',I3,' Lambda1,lambda2 = ',2F8.5,/,' Title: ',A)", n, bank,
               lambda1, lambda2, title60);
  } else {
    // Single-crystal codes and powder codes outside the four above, such as PNE, end up here, and
    // none of their bank or ICONS records is read.
    write_line(out, "(' Histogram no. ',I3,/,' Title: ',A)", n, title60);
  }
  status_lines(code, out);
}

}  // namespace vesk
