// The giza library (its PGPLOT calls and its own), loaded at the first call rather than at the start of every run.
#pragma once
#include <cpgplot.h>
extern "C" {
#include <giza.h>
}

namespace vesk {

namespace impl {
// The address of a function of the giza library; the library (with cairo,
// fontconfig and the X libraries behind it) is loaded at the first call. A
// library that cannot be loaded stops the run.
void* giza_function(const char* name);
}  // namespace impl

// Each call below stands in for giza's function of the same name: code in
// namespace vesk that calls cpgmove(x, y) reaches giza through its first
// call. A run that opens no screen and writes no PDF, PNG or SVG file so
// never loads the two dozen libraries behind giza, most of the start-up of
// a plot written to PostScript or HP-GL. A function used in the plot layer
// is named here once.
#define VESK_GIZA_CALL(name)                                                                  \
  template <class... A>                                                                       \
  auto name(A... args) {                                                                      \
    static const auto function = reinterpret_cast<decltype(&::name)>(impl::giza_function(#name)); \
    return function(args...);                                                                 \
  }

VESK_GIZA_CALL(cpgask)
VESK_GIZA_CALL(cpgclos)
VESK_GIZA_CALL(cpgcurs)
VESK_GIZA_CALL(cpgdraw)
VESK_GIZA_CALL(cpgeras)
VESK_GIZA_CALL(cpgline)
VESK_GIZA_CALL(cpgmove)
VESK_GIZA_CALL(cpgopen)
VESK_GIZA_CALL(cpgpage)
VESK_GIZA_CALL(cpgpt1)
VESK_GIZA_CALL(cpgptxt)
VESK_GIZA_CALL(cpgqcs)
VESK_GIZA_CALL(cpgqvp)
VESK_GIZA_CALL(cpgqvsz)
VESK_GIZA_CALL(cpgqwin)
VESK_GIZA_CALL(cpgscf)
VESK_GIZA_CALL(cpgsch)
VESK_GIZA_CALL(cpgsci)
VESK_GIZA_CALL(cpgscr)
VESK_GIZA_CALL(cpgslct)
VESK_GIZA_CALL(cpgsls)
VESK_GIZA_CALL(cpgslw)
VESK_GIZA_CALL(cpgsvp)
VESK_GIZA_CALL(cpgswin)
VESK_GIZA_CALL(cpgupdt)
VESK_GIZA_CALL(cpgvsiz)
VESK_GIZA_CALL(cpgwnad)
VESK_GIZA_CALL(giza_draw_pixels_float)
VESK_GIZA_CALL(giza_open_device_size)
VESK_GIZA_CALL(giza_set_font)
VESK_GIZA_CALL(giza_set_line_cap)
VESK_GIZA_CALL(giza_set_line_width)

#undef VESK_GIZA_CALL

}  // namespace vesk
