#include "plot/window_kit.hpp"

namespace vesk {

void WindowKit::request(int window, int state) {
  // Giza opens its windows itself and hands out no window handle, so there is
  // nothing to raise or release here; X11 without a window manager keeps
  // every window visible in any case.
  requests_.push_back({window, state});
}

}  // namespace vesk
