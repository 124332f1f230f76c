/*
 * Searches only the part after the last slash, then adds that part's start back so that the
 * directory stays in the result: for "runs.EXP/BZ.EXP" the start is 9 and the dot 2, so 11
 * characters are kept.
 */
#include "experiment/experiment_name.hpp"

namespace vesk {

std::string experiment_base_name(std::string_view exp_file) {
  const std::size_t slash = exp_file.find_last_of('/');
  const std::size_t from = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view own = exp_file.substr(from);
  std::size_t dot = own.rfind(".EXP");
  if (dot == std::string_view::npos) dot = own.rfind(".exp");
  return std::string(dot == std::string_view::npos ? exp_file : exp_file.substr(0, from + dot));
}

std::string experiment_base_name(const UnitTable& units, int exp_unit) {
  return experiment_base_name(units.name(exp_unit));
}

}  // namespace vesk
