#include "experiment/atom_list.hpp"

#include <string>

#include "base/fixed_text.hpp"
#include "console/layout.hpp"
#include "cryst/atom_selection.hpp"
#include "cryst/sitesym.hpp"
#include "experiment/atom_records.hpp"

namespace vesk {

namespace impl {
namespace {

// One listing of the atoms of a phase: what it lists, where, and how far the
// page has got. Lines are counted so that the user is asked to go on every
// 20 lines; 100 means "the next atom starts a page with its header".
class AtomLister {
 public:
  AtomLister(RecordStore& store, int unit, int phase, int phase_type, const SymmetryOps& ops, Dialogue& dialogue)
      : store_(store), unit_(unit), phase_(phase), ptype_(phase_type), ops_(ops), dialogue_(dialogue),
        out_(dialogue.console()) {}

  // Parses the selection; false (with the error on the console) when invalid.
  bool select(std::string_view selection) {
    text_ = trimmed(selection);
    all_ = text_.empty();
    mag_ = text_ == "Mag";
    if (all_) return true;
    sel_ = ATSEL(selection, out_);
    return sel_.kind != SelKind::kInvalid;
  }

  // Lists the serials in key order until natom atoms are found or the user quits.
  void run(int natom) {
    // The I3 of the record key holds serials up to 999; the hex key of type 4 up to FFFF.
    const int max_serial = ptype_ == 4 ? 0xFFFF : 999;
    int found = 0;
    for (int k = 1; k <= max_serial && found < natom && answer_[0] != 'Q'; ++k) {
      const std::string key = atom_key(phase_, ptype_, k);
      const bool present = ptype_ == 4 ? list_type4(k, key) : list_atom(k, key);
      if (present) ++found;
      pause();
    }
    if (listed_ == 0) nothing_listed();
  }

 private:
  bool selected(int k, const std::string& type, bool has_moment) const {
    return (sel_.kind == SelKind::kType && type == sel_.type) || all_ || (sel_.first <= k && k <= sel_.last) ||
           (mag_ && has_moment);
  }

  void header() const {
    if (mag_ && (ptype_ == 2 || ptype_ == 3)) {
      write_line(out_, "(A)", " Ser Name       x     y     z    Site    n  Mx   n  My   n  Mz");
    } else if (ptype_ == 2 || ptype_ == 3) {
      write_line(out_,
                 "(' SER TYPE    X       Y       Z      FRAC','   NAME    UISO    CODE  STSYM MULT FXU',/,"
                 "'             MX      MY      MZ     MCODE')");
    } else if (ptype_ == 4) {
      write_line(out_, "('   SER TYPE     X       Y       Z     FRAC','     UISO NAME RES  NO GRP  CODE FXU')");
    } else {
      write_line(out_, "(' SER TYPE    X       Y       Z      FRAC','   NAME    UISO    CODE  STSYM MULT FXU')");
    }
  }

  // Counts an atom that is listed, starting a page with its header when due.
  void start_entry() {
    ++listed_;
    if (counter_ > 20) {
      counter_ = 1;
      header();
    }
  }

  bool list_type4(int k, const std::string& key) {
    Atom4 a;
    if (ATREAD4(store_, unit_, key, a, out_) != 0) return false;
    if (!selected(k, a.type, false)) return true;
    start_entry();
    write_line(out_, "(1X,I5,1X,A,5F8.5,1X,A,I4,1X,A2,4X,3A1,1X,3A)", k, a.type, a.xyz, a.frac, a.uiso, a.name,
               a.mult, a.field, flag_chars(a.flags));
    ++counter_;
    return true;
  }

  bool list_atom(int k, const std::string& key) {
    Atom a;
    if (ATREAD(store_, unit_, key, a, out_) != 0) return false;
    Moment mom;
    const bool has_moment = ATMOM(store_, unit_, key, mom, out_) == 0;
    if (!selected(k, a.type, has_moment)) return true;
    const SiteSymmetry site = SITESYM(a.xyz, ops_, out_);
    start_entry();
    if (mag_) {
      moment_line(k, a, site, mom);
    } else {
      atom_lines(k, a, site);
      if (has_moment) {
        write_line(out_, "(9X,3F8.3,7X,A,3X,A)", mom.m[0], mom.m[1], mom.m[2], mom.flags.substr(0, 1),
                   mom.flags.substr(1, 1));
        ++counter_;
      }
    }
    // The experiment keeps the multiplicity the site really has.
    if (a.mult != static_cast<float>(site.mult)) {
      a.mult = static_cast<float>(site.mult);
      ATWRITE(store_, unit_, key, a);
    }
    return true;
  }

  void moment_line(int k, const Atom& a, const SiteSymmetry& site, const Moment& mom) {
    // The integer before each component is its refinement code; none is kept, so 0.
    write_line(out_, "(I4,1X,A,3F6.3,1X,A,3(I2,F6.3))", k, a.name, a.xyz, site.symbol, 0, mom.m[0], 0, mom.m[1], 0,
               mom.m[2]);
    ++counter_;
  }

  void atom_lines(int k, const Atom& a, const SiteSymmetry& site) {
    if (a.anisotropic()) {
      write_line(out_, "(1X,I3,1X,A,4F8.5,1X,A,9X,4A,1X,A,I3,1X,3A,/,1X,'U11,U22,U33,U12,U13,U23 =',6F9.5)", k,
                 a.type, a.xyz, a.frac, a.name, flag_chars(a.uflags), site.symbol, site.mult, flag_chars(a.aflags),
                 a.disp);
      counter_ += 2;
    } else {
      write_line(out_, "(1X,I3,1X,A,4F8.5,1X,A,F8.5,1X,4A,1X,A,I3,1X,3A)", k, a.type, a.xyz, a.frac, a.name,
                 a.disp[0], flag_chars(a.uflags), site.symbol, site.mult, flag_chars(a.aflags));
      ++counter_;
    }
  }

  // After a full page the user may go on or quit.
  void pause() {
    if (counter_ > 20 && counter_ < 100) {
      dialogue_.ASKTEXT("Enter <CR> to continue or \"Q\" to quit", 0, answer_);
      UPCASE(answer_);
      counter_ = 100;
    }
  }

  void nothing_listed() const {
    if (mag_) {
      write_line(out_, "(A)", " No magnetic atoms were found");
    } else {
      write_line(out_, "(A)", std::string(" *** No atoms found for ") + std::string(text_) + " - ERROR - ***");
    }
  }

  RecordStore& store_;
  const int unit_, phase_, ptype_;
  const SymmetryOps& ops_;
  Dialogue& dialogue_;
  std::ostream& out_;
  std::string_view text_;
  bool all_ = true, mag_ = false;
  AtomSelection sel_;
  int counter_ = 100;
  int listed_ = 0;
  std::string answer_ = std::string(1, ' ');
};

}  // namespace
}  // namespace impl

void ATLIST(RecordStore& store, int unit, const std::array<int, 9>& phase_types, int phase, int natom,
            std::string_view selection, const SymmetryOps& ops, Dialogue& dialogue) {
  if (phase < 1 || phase > 9) return;
  impl::AtomLister lister(store, unit, phase, phase_types[phase - 1], ops, dialogue);
  if (!lister.select(selection)) return;
  lister.run(natom);
}

}  // namespace vesk
