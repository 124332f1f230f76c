// Loading a powder histogram: its header and background records, plot titles and points become current.
#include "patplot/histogram_loader.hpp"

#include <algorithm>
#include <climits>
#include <string_view>

#include "console/ioerr.hpp"
#include "console/layout.hpp"
#include "base/run_stop.hpp"
#include "base/fixed_text.hpp"
#include "patplot/histogram_records.hpp"
#include "patplot/profile_file.hpp"

namespace vesk {

namespace {


// The records of histogram n as the load reads them: a fault names PATVIEW.
struct LoadRecords {
  RecordStore& store;
  int exp_unit;
  std::string pre;  // histogram_key_prefix(n)
  std::ostream& out;

  // Reads record `key` (12 characters) into the targets; false when it is absent.
  template <class... T>
  bool read_key(const std::string& key, std::string_view layout, T&... targets) {
    return read_record(store, exp_unit, key, layout, "PATVIEW", out, targets...);
  }
  // The same for the record of this histogram named by the key's last six characters.
  template <class... T>
  bool read(std::string_view name, std::string_view layout, T&... targets) {
    return read_key(pre + std::string(name), layout, targets...);
  }
};

// The x quantity's calibration and scale by character 3 of the type code, and
// the subtitle that names the bank, angle or wavelength.
void read_x_calibration(LoadRecords& rec, char kind, CurrentHistogram& hist) {
  HistogramHeader& h = hist.header;
  switch (kind) {
    case 'T': {
      rec.read(" BANK ", "(I5)", h.BANKNO);
      rec.read("BNKPAR", "(10X,F10.0)", h.BANKTTH);
      hist.subtitle = fixed(format_layout("('Bank ',I2,', 2-Theta ',F7.1)", h.BANKNO, h.BANKTTH), 40);
      float difc = 0.0f, difa = 0.0f, zero = 0.0f;
      if (rec.read(" ICONS", "(3F10.0)", difc, difa, zero)) {
        // The experiment holds microseconds; the plots work in milliseconds.
        h.TOFLIN = difc / 1000.0f;
        h.TOFQUAD = difa / 1000.0f;
        h.XZERO = zero / 1000.0f;
      }
      float v = 0.0f;
      // A zero there would give no scale at all; the previous one is kept.
      if (rec.read("I ITYP", "(15X,F10.4)", v) && v != 0.0f) h.XSCALE = 180.0f / v;
      break;
    }
    case 'C': {
      float lambda = 0.0f, zero = 0.0f;
      if (rec.read(" ICONS", "(F10.0,10X,F10.0)", lambda, zero)) {
        h.LAMBDA = lambda;
        h.XZERO = zero / 100.0f;  // centidegrees
      }
      hist.subtitle = fixed(format_layout("('Lambda ',F6.4,' A')", h.LAMBDA), 40);
      h.XSCALE = 180.0f;
      break;
    }
    case 'E':
      rec.read(" ICONS", "(F10.0)", h.BANKTTH);
      hist.subtitle = fixed(format_layout("('2-Theta ',F7.1)", h.BANKTTH), 40);
      h.XSCALE = 250.0f;
      break;
    default:
      break;
  }
}

// The refined background belongs to the last least-squares run; without one
// there is none to subtract. The run's cycle number joins the subtitle.
void read_refined_background(LoadRecords& rec, char kind, CurrentHistogram& hist) {
  HistogramHeader& h = hist.header;
  h.BGCOEF.fill(0.0f);
  if (!rec.read_key("  LSQF  RUN ", "(43X,I4)", h.LSCYCLE)) return;
  const std::size_t from = kind == 'T' ? 24 : 15;
  hist.subtitle = fixed(hist.subtitle.substr(0, from) + format_layout("(', L-S cycle ',I4)", h.LSCYCLE), 40);
  if (!rec.read(" TRNGE", "(2F10.0)", h.BGLIM1, h.BGLIM2)) {
    h.BGLIM1 = 1.0f;
    h.BGLIM2 = 100.0f;
  }
  rec.read("BAKGD ", "(2I5,15X,I5,12I1)", h.BGTYPE, h.BGNCOEF, h.BGNPOW, h.BGTERMFLAG);
  h.BGNCOEF = std::clamp(h.BGNCOEF, 0, static_cast<int>(h.BGCOEF.size()));
  for (int m = 1; 4 * (m - 1) < h.BGNCOEF; ++m) {
    std::array<float, 4> four{};
    if (!rec.read(format_layout("('BAKGD',I1)", m), "(4E15.6)", four)) continue;
    for (int k = 4 * m - 3; k <= std::min(4 * m, h.BGNCOEF); ++k) h.BGCOEF[k - 1] = four[k - 4 * m + 3];
  }
}

// The point count comes from the experiment and the points from the profile
// file: it is checked against the file before anything is allocated.
int checked_point_count(LoadRecords& rec, int n, const ProfileFile& prof) {
  long long npts = 0;
  if (!read_record(rec.store, rec.exp_unit, rec.pre + " CHANS", "(20X,I10)", "READPROF", rec.out, npts) ||
      npts < 1 || npts > INT_MAX) {
    write_line(rec.out, "(' *** ERROR - Histogram ',I0,' has no valid number of points (',I0,') ***')", n, npts);
    run_stop("Run terminated in READPROF");
  }
  if ((npts + ProfileFile::kPointsPerRecord - 1) / ProfileFile::kPointsPerRecord > prof.records) {
    // The first record the file lacks; the same answer a read of the points would give.
    write_line(rec.out, "(A,I5)", " **** Profile read error on record ", prof.records + 1);
    IOERR(rec.out, kIoEndOfFile, prof.unit);
  }
  return static_cast<int>(npts);
}

// The nine arrays of the previous histogram give way to new ones of npts
// points, all in one block: the profile arrays for READPROF to fill, the
// work arrays at zero.
void allocate_points(CurrentHistogram& hist, int npts) {
  const auto size = static_cast<std::size_t>(npts);
  hist.NPTS = npts;
  const auto arena =
      BulkArena::make(BulkArena::room_for<int>(size) + 8 * BulkArena::room_for<float>(size));
  hist.HFLAG = BulkVector<int>(size, BulkAllocator<int>(arena));
  for (auto* v : {&hist.HX, &hist.HOBS, &hist.HCALC, &hist.HINC, &hist.HWGT})
    *v = BulkVector<float>(size, BulkAllocator<float>(arena));
  for (auto* v : {&hist.PLOTX, &hist.PLOTY1, &hist.PLOTY2}) *v = zeroed_bulk<float>(size, arena);
}

}  // namespace

void load_histogram(RecordStore& store, UnitTable& units, int exp_unit, int n, const std::string& code,
                    const std::string& exp_title, CurrentHistogram& hist, std::ostream& out) {
  const std::string c = fixed(code, 4);
  write_line(out, "(' The selected histogram is:')");
  HISTINFO(store, exp_unit, n, c, out);
  ProfileFile prof;
  OPENPROF(units, exp_unit, n, prof, out);

  hist.title = fixed(format_layout("(A,' Hist ',1X,I2)", fixed(exp_title, 57), n), 66);
  hist.header.type_code = c;
  LoadRecords rec{store, exp_unit, histogram_key_prefix(n), out};
  read_x_calibration(rec, c[2], hist);
  read_refined_background(rec, c[2], hist);

  write_line(out, "(' Reading histogram - please wait')");
  allocate_points(hist, checked_point_count(rec, n, prof));
  READPROF(store, exp_unit, n, prof, hist, out);
  prof.close();
  hist.number = n;
  hist.code = c;
}

}  // namespace vesk
