// Space-group symbols as read from the experiment or typed: the interpreter
// and the site symmetry of a few positions under the operators it builds.
#include <sstream>
#include <string>

#include "cryst/sitesym.hpp"
#include "cryst/spacegroup.hpp"
#include "fuzz_support.hpp"

using namespace vesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view symbol(reinterpret_cast<const char*>(data), std::min<size_t>(size, 64));
  SymmetryOps ops;
  std::ostringstream con;
  SGDECODE(symbol, ops, con);
  if (ops.IUNIQ == 4) return 0;
  static const Vec3 points[] = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0.25f, 0.25f, 0.25f}, {0.1f, 0.2f, 0.3f},
                                {0.125f, 0.125f, 0.125f}, {0.3333333f, 0.6666667f, 0.25f}, {0, 0.5f, 0.25f}};
  for (const Vec3& p : points) {
    SITESYM(p, ops, con);
    EQUIVPOS(p, ops);
  }
  return 0;
}
