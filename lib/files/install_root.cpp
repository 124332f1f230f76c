/*
 * Derives the data directory from the running executable's own path, so the installation can move
 * as a whole.
 */
#include "files/install_root.hpp"

#include <filesystem>
#include <system_error>

namespace vesk {

std::string installed_share_root(const std::string& relative_file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return "";
  // /opt/bin/prog gives /opt/share/vesk.
  const fs::path root = exe.parent_path().parent_path() / "share" / "vesk";
  return fs::is_regular_file(root / relative_file, ec) ? root.string() : "";
}

}  // namespace vesk
