// What every fuzz target shares: a private working folder and file helpers.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/run_stop.hpp"

namespace vesk::fuzz {

// The programs name their files relative to the current directory, so each
// fuzzing process works in a folder of its own under /tmp, never in the tree.
inline void enter_work_dir() {
  static bool done = false;
  if (done) return;
  static std::string dir = (std::filesystem::temp_directory_path() / "vesk-fuzz-XXXXXX").string();
  if (!::mkdtemp(dir.data()) || ::chdir(dir.c_str()) != 0) std::abort();
  // Each fuzzing process (fork mode starts many) removes its folder at exit.
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  });
  done = true;
}

// Removes whatever one input left behind (macro files, copies of the input).
inline void clear_work_dir() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(".", ec)) std::filesystem::remove_all(e.path(), ec);
}

inline void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Splits the input at the first `sep`; the second part is empty without one.
inline std::pair<std::string_view, std::string_view> split(std::string_view all, std::string_view sep) {
  const std::size_t p = all.find(sep);
  if (p == std::string_view::npos) return {all, {}};
  return {all.substr(0, p), all.substr(p + sep.size())};
}

// Runs one input in the working folder: a run stop with its message is the
// right end for a bad file; anything else is a finding.
template <class Run>
int run_input(const uint8_t* data, size_t size, Run run) {
  enter_work_dir();
  try {
    run(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const RunStop&) {
  }
  clear_work_dir();
  return 0;
}

// Separates the experiment file from the map or profile bytes in an input.
constexpr std::string_view kPartSeparator = "\n#####\n";

}  // namespace vesk::fuzz
