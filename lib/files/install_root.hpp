// Where an installed program finds the data it was installed with.
#pragma once
#include <string>

namespace vesk {

// The installation's share directory (<prefix>/share/vesk, the prefix being the
// directory above the running program's bin directory) when it holds
// `relative_file`; "" otherwise, as for a program run from its build directory.
std::string installed_share_root(const std::string& relative_file);

}  // namespace vesk
