// Contour lines of a map section, followed cell by cell through the grid.
//
// CONTRACE finds every line of every level with a rectangular-spiral search
// and hands each one to a pen point by point, so that a line is drawn as one
// continuous stroke (ACM Algorithm 531: spiral search, a bit map of the
// segments already used, direction-offset tables). Grid indices are counted
// from 1 as on the section grid; the pen receives grid coordinates minus 1,
// which are the world coordinates of the map plot.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace vesk {

// Receives the traced lines. PENDRAW flag mod 10: 1 continue the line, 2 start
// a line at the grid boundary, 3 start a line inside the grid, 4 end a line at
// the boundary, 5 end a closed line, 6 position the pen; flag is 10 higher for
// a level at or below zero. level is the level number 1..NCV (0 with flag 6).
struct PenSink {
  virtual void PENDRAW(float x, float y, int flag, int level) = 0;
  // Called once after every finished line (after its flag 4 or 5 point).
  virtual void end_path() = 0;

 protected:
  ~PenSink() = default;
};

// The drawing primitives of the plot layer that the contour pen needs; the
// map plot plugs the plot layer in here.
struct PlotPrimitives {
  virtual void PLOTPEN(int style, int thick, int colour) = 0;
  virtual void PLOTMOVE(float x, float y) = 0;
  virtual void PLOTDRAW(float x, float y) = 0;
  virtual void PLOTSTROKE() = 0;

 protected:
  ~PlotPrimitives() = default;
};

// The map plot's pen: positive levels in full lines (style 1), zero and
// negative levels in style 4, normal width, each level in its own colour.
class ContourPen final : public PenSink {
 public:
  explicit ContourPen(PlotPrimitives& plot) : plot_(plot) {}
  void PENDRAW(float x, float y, int flag, int level) override;
  void end_path() override { plot_.PLOTSTROKE(); }

 private:
  PlotPrimitives& plot_;
};

// Draws the contour lines of Z at the levels CV(1..NCV) (ascending). Z(i, j)
// is Z[(i-1) + NRZ*(j-1)] for i = 1..NX, j = 1..NY; a grid value above ZMAX
// counts as missing. marks is the level mark map (two bits per grid point and
// level); it is grown when too short and cleared here. Inconsistent sizes
// stop the run. The nine arguments are those of the published contouring
// routine, kept so that the call reads as the method is described.
void CONTRACE(std::span<const float> Z, int NRZ, int NX, int NY,
              std::span<const float> CV, int NCV, float ZMAX,
              std::vector<std::uint32_t>& marks, PenSink& pen);

// A grid point, counted from 1.
struct GridPoint {
  int i = 1;
  int j = 1;
  friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

// Points of one row (along i, j = fixed) or one column (along j, i = fixed)
// of the grid, from `from` to `to`, which may lie below it.
struct GridRun {
  bool along_i = true;
  int fixed = 1;
  int from = 1, to = 1;
};

// The rectangular spiral CONTRACE searches with: around the start point,
// widened one row or column at a time and cut at the grid edges, so that every
// grid point is visited exactly once.
class SpiralWalk {
 public:
  SpiralWalk(int NX, int NY) : NX_(NX), NY_(NY) {}
  // Starts a new spiral at p (which must lie on the grid); p is the first point.
  void start(GridPoint p);
  // Moves to the next point; false when the spiral has covered the grid.
  bool advance();
  // Moves on to the next open point: where advance() repeated while the point
  // reached is not open would stop, but each run of a row or column is passed
  // in one call of first_open(run), which returns the run's first open
  // position, or 0 when none is.
  template <class FirstOpen>
  bool advance_to_open(FirstOpen&& first_open);
  GridPoint point() const { return p_; }

 private:
  int NX_, NY_;
  GridPoint p_;
  int dir_ = 0;            // 0 = +i, 1 = +j, 2 = -i, 3 = -j
  int ext_[4] = {1, 1, 1, 1};  // largest i, largest j, smallest i, smallest j
};

template <class FirstOpen>
bool SpiralWalk::advance_to_open(FirstOpen&& first_open) {
  for (;;) {
    const bool along_i = dir_ == 0 || dir_ == 2;
    const int step = dir_ < 2 ? 1 : -1;
    const int size = along_i ? NX_ : NY_;
    int& at = along_i ? p_.i : p_.j;
    const int from = at + step;
    if (from < 1 || from > size) {
      // At the grid edge the walk turns; one point at a time there.
      if (!advance()) return false;
      if (first_open(GridRun{true, p_.j, p_.i, p_.i}) != 0) return true;
      continue;
    }
    // The leg goes on to the point that widens the rectangle, or to the edge.
    const int widen = ext_[dir_] + step;
    const int last = widen < 1 ? 1 : widen > size ? size : widen;
    const int found = first_open(GridRun{along_i, along_i ? p_.j : p_.i, from, last});
    at = found != 0 ? found : last;
    if (at == widen) {
      ext_[dir_] = at;
      dir_ = (dir_ + 1) & 3;
    }
    if (found != 0) return true;
  }
}

// The whole visit order of a spiral from p, for checking the walk.
std::vector<GridPoint> spiral_order(int NX, int NY, GridPoint p);

}  // namespace vesk
