// Window state requests for the screen plot windows (raise, keep on top).
#pragma once
#include <vector>

namespace vesk {

// The plot layer tells the window system how its screen windows should behave
// as plots are opened and reused. Giza's X11 windows give us no handle to act
// on, so the requests are kept (for the plot layer and its tests) and carry no
// effect of their own; a window system that allows it could act on them here.
class WindowKit {
 public:
  // What the plot layer asks for.
  enum State : int {
    kShowCurrent = 3,    // show the current window (a plot is about to be opened)
    kShowPlot = 6,       // show the window that now holds the current plot
    kReleaseOnTop = 12,  // the window need not stay above other windows
  };

  struct Request {
    int window;  // plot window number, 1 to 8 (0: no window selected yet)
    int state;
    bool operator==(const Request&) const = default;
  };

  // Passes a state request for a window to the window system.
  void request(int window, int state);

  // Every request of the run, in order.
  const std::vector<Request>& requests() const { return requests_; }

 private:
  std::vector<Request> requests_;
};

}  // namespace vesk
