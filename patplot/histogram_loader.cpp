#include "patplot/histogram_loader.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <climits>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "base/byte_order.hpp"
#include "base/fixed_text.hpp"
#include "base/run_stop.hpp"
#include "console/ioerr.hpp"
#include "console/layout.hpp"
#include "experiment/experiment_name.hpp"
#include "experiment/record_error.hpp"

namespace vesk {

namespace {

// Character k (from 1) of a type code, blank past its end.
char code_char(const std::string& code, std::size_t k) { return code.size() >= k ? code[k - 1] : ' '; }

void status_lines(const std::string& code, std::ostream& out) {
  const char kind = code_char(code, 1), status = code_char(code, 4);
  if (status == ' ') {
    write_line(out, "(' **** Histogram will be used in least-squares')");
  } else if (status == '*') {
    write_line(out, "(' **** Histogram will not be used in least-squares')");
  } else if (kind == 'P') {
    write_line(out, "(' Histogram is not ready to be used in least-squares')");
    if (status == 'R') write_line(out, "(' Histogram needs to be processed by HISTPREP')");
    if (status == 'E') write_line(out, "(' Minimum d-spacing must be set before processing by HISTPREP')");
    if (status == 'X') write_line(out, "(' Histogram is the VICTIM of an aborted HISTPREP run')");
  } else if (kind == 'S') {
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

std::string histogram_key_prefix(int n) { return format_layout("(A,I2)", "HST ", n); }

int ASKHIST(Dialogue& dialogue, int nhst) {
  std::ostream& out = dialogue.console();
  int mode = 1;
  int n = 0;
  while (true) {
    dialogue.ASKINT(" Enter histogram number", mode, n);
    mode = 0;
    if (n >= 1 && n <= nhst) break;
    write_line(out, "(' Histogram number out of range')");
  }
  write_line(out, "(' New histogram selected')");
  return n;
}

int PICKPOWDER(Dialogue& dialogue, int nhst, const std::vector<std::string>& codes) {
  std::ostream& out = dialogue.console();
  nhst = std::min(nhst, static_cast<int>(codes.size()));
  // A number typed after H answers no question here; it is not a command either.
  if (nhst <= 0) {
    write_line(out, "(' No histograms in this experiment')");
    dialogue.discard_pending();
    return 0;
  }
  if (std::none_of(codes.begin(), codes.begin() + nhst, [](const std::string& c) { return code_char(c, 1) == 'P'; })) {
    write_line(out, "(' No powder histograms in this experiment')");
    dialogue.discard_pending();
    return 0;
  }
  while (true) {
    const int n = ASKHIST(dialogue, nhst);
    if (code_char(codes[n - 1], 1) == 'P') return n;
    write_line(out, "(' Not a powder histogram - try again')");
  }
}

int NEXTHIST(std::ostream& out, int nhst, const std::vector<std::string>& codes, int current) {
  nhst = std::min(nhst, static_cast<int>(codes.size()));
  if (nhst <= 0) return 0;
  int c = current;
  for (int step = 0; step < nhst; ++step) {
    if (c >= nhst) {
      write_line(out, "(' **** No more histograms available ****')");
      c = 1;
    } else {
      c = std::max(c, 0) + 1;
    }
    if (code_char(codes[c - 1], 4) != '*') break;
  }
  return c;
}

int NEXTPOWDER(std::ostream& out, int nhst, const std::vector<std::string>& codes, int current) {
  nhst = std::min(nhst, static_cast<int>(codes.size()));
  int c = current;
  for (int step = 0; step < nhst; ++step) {
    c = NEXTHIST(out, nhst, codes, c);
    if (code_char(codes[c - 1], 1) == 'P') return c;
  }
  return 0;
}

void HISTINFO(RecordStore& store, int exp_unit, int n, const std::string& code, std::ostream& out) {
  const std::string pre = histogram_key_prefix(n);
  std::string title(66, ' ');
  std::string data(68, ' ');
  if (store.READEXP(exp_unit, std::string_view(pre + "  HNAM"), data) == 0) title = data.substr(2, 66);
  const std::string title60 = title.substr(0, 60);
  const std::string kind = fixed(code, 4).substr(0, 3);
  int bank = 0;
  if (kind == "PNT" || kind == "PXE") {
    float angle = 0.0f;
    read_record(store, exp_unit, pre + " BANK ", "(I5)", "HISTINFO", out, bank);
    if (kind[2] == 'T')
      read_record(store, exp_unit, pre + "BNKPAR", "(10X,F10.0)", "HISTINFO", out, angle);
    else
      read_record(store, exp_unit, pre + " ICONS", "(F10.0)", "HISTINFO", out, angle);
    write_line(out, "(' Histogram no. ',I3,' Bank no.',I3,' Two-theta = ',F8.2,/,' Title: ',A)", n, bank, angle,
               title60);
  } else if (kind == "PNC") {
    float lambda = 0.0f;
    read_record(store, exp_unit, pre + " BANK ", "(I5)", "HISTINFO", out, bank);
    read_record(store, exp_unit, pre + " ICONS", "(F10.0)", "HISTINFO", out, lambda);
    write_line(out, "(' Histogram no. ',I3,' Bank no.',I3,' Lambda = ',F8.5,/,' Title: ',A)", n, bank, lambda,
               title60);
  } else if (kind == "PXC") {
    float lambda1 = 0.0f, lambda2 = 0.0f;
    read_record(store, exp_unit, pre + " BANK ", "(I5)", "HISTINFO", out, bank);
    read_record(store, exp_unit, pre + " ICONS", "(2F10.0)", "HISTINFO", out, lambda1, lambda2);
    write_line(out, "(' Histogram no. ',I3,' Bank no.',I3,' Lambda1,lambda2 = ',2F8.5,/,' Title: ',A)", n, bank,
               lambda1, lambda2, title60);
  } else {
    write_line(out, "(' Histogram no. ',I3,/,' Title: ',A)", n, title60);
  }
  status_lines(code, out);
}

void ProfileFile::close() {
  if (file.is_open()) file.close();
  image.clear();
  if (units != nullptr && unit != 0) units->release(unit);
  unit = 0;
  buffered = 0;
}

void OPENPROF(UnitTable& units, int exp_unit, int n, ProfileFile& prof, std::ostream& out) {
  prof.close();
  prof.name = experiment_base_name(units, exp_unit) + format_layout("('.P',I2.2)", n);
  int unit = 11;
  FREEUNIT(units, unit);
  std::error_code ec;
  const bool regular = std::filesystem::is_regular_file(prof.name, ec);
  const auto size = regular ? std::filesystem::file_size(prof.name, ec) : 0;
  if (regular && !ec) {
    errno = 0;
    prof.file.open(prof.name, std::ios::binary);
  }
  if (!prof.file.is_open()) {
    write_line(out, "(' ERROR - Profile file ',A,' cannot be opened')", prof.name);
    const int status = ec ? ec.value() : errno != 0 ? errno : regular ? kIoReadError : ENOENT;
    IOERR(out, status, unit);
  }
  units.claim(unit, prof.name);
  prof.units = &units;
  prof.unit = unit;
  prof.records = static_cast<long long>(size / ProfileFile::kRecordBytes);
  prof.buffered = 0;
  prof.image.assign(static_cast<std::size_t>(prof.records) * ProfileFile::kRecordBytes, '\0');
  prof.file.read(prof.image.data(), static_cast<std::streamsize>(prof.image.size()));
  prof.image.resize(static_cast<std::size_t>(prof.file.gcount()));
  prof.records = static_cast<long long>(prof.image.size() / ProfileFile::kRecordBytes);
}

std::array<std::uint32_t, 9> READPOINT(ProfileFile& prof, int i, std::ostream& out) {
  const long long r = (static_cast<long long>(i) - 1) / ProfileFile::kPointsPerRecord + 1;
  const int s = (i - 1) % ProfileFile::kPointsPerRecord;
  if (r != prof.buffered) {
    bool ok = i >= 1 && r <= prof.records;
    if (ok)
      std::memcpy(prof.buffer.data(), prof.image.data() + (r - 1) * ProfileFile::kRecordBytes,
                  ProfileFile::kRecordBytes);
    if (!ok) {
      prof.buffered = 0;
      write_line(out, "(A,I5)", " **** Profile read error on record ", r);
      IOERR(out, r > prof.records ? kIoEndOfFile : kIoReadError, prof.unit);
    }
    prof.buffered = r;
  }
  std::array<std::uint32_t, 9> words{};
  const unsigned char* p = prof.buffer.data() + 4 * ProfileFile::kWordsPerPoint * s;
  for (int w = 0; w < ProfileFile::kWordsPerPoint; ++w) words[w] = little_endian_word(p + 4 * w);
  return words;
}

void READPROF(RecordStore& store, int exp_unit, int n, const std::string& code, ProfileFile& prof, int npts,
              CurrentHistogram& hist, std::ostream& out) {
  HistogramHeader& h = hist.header;
  std::string data(68, ' ');
  h.BGREFINED = store.READEXP(exp_unit, std::string_view(histogram_key_prefix(n) + "BAKGD "), data) == 0 &&
                data[14] == 'Y';
  hist.CALCOK = false;
  hist.ORFLAGS = 0;
  const std::size_t need = static_cast<std::size_t>(std::max(npts, 0));
  for (auto* v : {&hist.HX, &hist.HOBS, &hist.HCALC, &hist.HINC, &hist.HWGT})
    if (v->size() < need) v->resize(need);
  if (hist.HFLAG.size() < need) hist.HFLAG.resize(need);

  const char kind = code_char(code, 3);
  for (int i = npts; i >= 1; --i) {
    const auto w = READPOINT(prof, i, out);
    const int flag = std::bit_cast<std::int32_t>(w[0]);
    const float px = std::bit_cast<float>(w[1]);
    const float yobs = std::bit_cast<float>(w[2]);
    const float ycalc = std::bit_cast<float>(w[3]);
    const float yinc = std::bit_cast<float>(w[4]);
    const float bkg = std::bit_cast<float>(w[5]);
    const float wgt = std::bit_cast<float>(w[6]);
    const std::size_t k = static_cast<std::size_t>(i - 1);
    hist.HFLAG[k] = flag;
    // Time of flight is stored in microseconds and 2-theta in centidegrees;
    // the plots work in milliseconds and degrees.
    hist.HX[k] = kind == 'T' ? px / 1000.0f : kind == 'C' ? px / 100.0f : px;
    if (ycalc > 0.0f) hist.CALCOK = true;
    if ((flag & 2) != 0) {
      // An excluded point takes no part in the fit; nothing of it is plotted.
      hist.HOBS[k] = hist.HCALC[k] = hist.HINC[k] = hist.HWGT[k] = 0.0f;
    } else {
      hist.HOBS[k] = yobs;
      hist.HCALC[k] = ycalc + bkg;
      hist.HINC[k] = yinc;
      hist.HWGT[k] = wgt;
    }
    // A point flagged as background only counts in the fit once the
    // background has been refined.
    if ((flag & 1) != 0 && !h.BGREFINED) hist.HWGT[k] = 0.0f;
    if (!std::isfinite(hist.HX[k]) || !std::isfinite(hist.HOBS[k]) || !std::isfinite(hist.HCALC[k]) ||
        !std::isfinite(hist.HINC[k]) || !std::isfinite(hist.HWGT[k])) {
      write_line(out, "(' *** ERROR - Profile file ',A,' holds a value that is not a number at point',I8,' ***')",
                 prof.name, i);
      run_stop("Run terminated in READPROF");
    }
    hist.ORFLAGS |= flag;
  }
}

void load_histogram(RecordStore& store, UnitTable& units, int exp_unit, int n, const std::string& code,
                    const std::string& exp_title, CurrentHistogram& hist, std::ostream& out) {
  const std::string c = fixed(code, 4);
  write_line(out, "(' The selected histogram is:')");
  HISTINFO(store, exp_unit, n, c, out);
  ProfileFile prof;
  OPENPROF(units, exp_unit, n, prof, out);

  hist.title = fixed(format_layout("(A,' Hist ',1X,I2)", fixed(exp_title, 57), n), 66);
  const std::string pre = histogram_key_prefix(n);
  HistogramHeader& h = hist.header;
  h.type_code = c;
  constexpr std::string_view kRoutine = "PATVIEW";
  switch (c[2]) {
    case 'T': {
      read_record(store, exp_unit, pre + " BANK ", "(I5)", kRoutine, out, h.BANKNO);
      read_record(store, exp_unit, pre + "BNKPAR", "(10X,F10.0)", kRoutine, out, h.BANKTTH);
      hist.subtitle = fixed(format_layout("('Bank ',I2,', 2-Theta ',F7.1)", h.BANKNO, h.BANKTTH), 40);
      float difc = 0.0f, difa = 0.0f, zero = 0.0f;
      if (read_record(store, exp_unit, pre + " ICONS", "(3F10.0)", kRoutine, out, difc, difa, zero)) {
        // The experiment holds microseconds; the plots work in milliseconds.
        h.TOFLIN = difc / 1000.0f;
        h.TOFQUAD = difa / 1000.0f;
        h.XZERO = zero / 1000.0f;
      }
      float v = 0.0f;
      // A zero there would give no scale at all; the previous one is kept.
      if (read_record(store, exp_unit, pre + "I ITYP", "(15X,F10.4)", kRoutine, out, v) && v != 0.0f)
        h.XSCALE = 180.0f / v;
      break;
    }
    case 'C': {
      float lambda = 0.0f, zero = 0.0f;
      if (read_record(store, exp_unit, pre + " ICONS", "(F10.0,10X,F10.0)", kRoutine, out, lambda, zero)) {
        h.LAMBDA = lambda;
        h.XZERO = zero / 100.0f;  // centidegrees
      }
      hist.subtitle = fixed(format_layout("('Lambda ',F6.4,' A')", h.LAMBDA), 40);
      h.XSCALE = 180.0f;
      break;
    }
    case 'E':
      read_record(store, exp_unit, pre + " ICONS", "(F10.0)", kRoutine, out, h.BANKTTH);
      hist.subtitle = fixed(format_layout("('2-Theta ',F7.1)", h.BANKTTH), 40);
      h.XSCALE = 250.0f;
      break;
    default:
      break;
  }

  // The refined background belongs to the last least-squares run; without
  // one there is none to subtract.
  h.BGCOEF.fill(0.0f);
  if (read_record(store, exp_unit, "  LSQF  RUN ", "(43X,I4)", kRoutine, out, h.LSCYCLE)) {
    const std::size_t from = c[2] == 'T' ? 24 : 15;
    hist.subtitle = fixed(hist.subtitle.substr(0, from) + format_layout("(', L-S cycle ',I4)", h.LSCYCLE), 40);
    if (!read_record(store, exp_unit, pre + " TRNGE", "(2F10.0)", kRoutine, out, h.BGLIM1, h.BGLIM2)) {
      h.BGLIM1 = 1.0f;
      h.BGLIM2 = 100.0f;
    }
    read_record(store, exp_unit, pre + "BAKGD ", "(2I5,15X,I5,12I1)", kRoutine, out, h.BGTYPE, h.BGNCOEF,
                h.BGNPOW, h.BGTERMFLAG);
    h.BGNCOEF = std::clamp(h.BGNCOEF, 0, static_cast<int>(h.BGCOEF.size()));
    for (int m = 1; 4 * (m - 1) < h.BGNCOEF; ++m) {
      std::array<float, 4> four{};
      if (!read_record(store, exp_unit, pre + format_layout("('BAKGD',I1)", m), "(4E15.6)", kRoutine, out, four))
        continue;
      for (int k = 4 * m - 3; k <= std::min(4 * m, h.BGNCOEF); ++k) h.BGCOEF[k - 1] = four[k - 4 * m + 3];
    }
  }

  write_line(out, "(' Reading histogram - please wait')");
  // The point count comes from the experiment and the points from the
  // profile file: check that the file holds them before allocating.
  long long npts = 0;
  if (!read_record(store, exp_unit, pre + " CHANS", "(20X,I10)", "READPROF", out, npts) || npts < 1 ||
      npts > INT_MAX) {
    write_line(out, "(' *** ERROR - Histogram ',I0,' has no valid number of points (',I0,') ***')", n, npts);
    run_stop("Run terminated in READPROF");
  }
  if ((npts + ProfileFile::kPointsPerRecord - 1) / ProfileFile::kPointsPerRecord > prof.records) {
    // The first record the file lacks; the same answer a read of the points would give.
    write_line(out, "(A,I5)", " **** Profile read error on record ", prof.records + 1);
    IOERR(out, kIoEndOfFile, prof.unit);
  }
  const auto size = static_cast<std::size_t>(npts);
  hist.NPTS = static_cast<int>(npts);
  hist.HFLAG = std::vector<int>(size);
  hist.HX = std::vector<float>(size);
  hist.HOBS = std::vector<float>(size);
  hist.HCALC = std::vector<float>(size);
  hist.HINC = std::vector<float>(size);
  hist.HWGT = std::vector<float>(size);
  hist.PLOTX = std::vector<float>(size);
  hist.PLOTY1 = std::vector<float>(size);
  hist.PLOTY2 = std::vector<float>(size);
  READPROF(store, exp_unit, n, c, prof, hist.NPTS, hist, out);
  prof.close();
  hist.number = n;
  hist.code = c;
}

}  // namespace vesk
