// The giza library, loaded at its first call.
#include "plot/giza_library.hpp"

#include <dlfcn.h>

#include "base/run_stop.hpp"

namespace vesk::impl {

void* giza_function(const char* name) {
  // Loaded once and kept to the end of the run: windows and file devices
  // live in it. Its PGPLOT interface library brings giza itself along, and
  // a look-up through it reaches giza's own calls too.
  static void* const library = ::dlopen(VESK_CPGPLOT_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
  void* function = library != nullptr ? ::dlsym(library, name) : nullptr;
  if (function == nullptr) run_stop("Error: cannot load the graphics library " VESK_CPGPLOT_LIBRARY);
  return function;
}

}  // namespace vesk::impl
