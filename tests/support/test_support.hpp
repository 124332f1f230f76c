// Small experiment files built in a test's own temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vesk::testing {

// A temporary folder that is the current directory for the test's lifetime,
// so that files named by the programs (NAME.PS, NAME.EXP) land in it.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vesk-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_, old_;
};

// Sets an environment variable (or, with nullptr, removes it) for one test
// and restores it after: the installation root "vesk", the page length.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// One experiment record: 12-character key and data, blank-padded to 80, CR LF.
inline std::string exp_record(std::string key, std::string data) {
  key.resize(12, ' ');
  std::string r = key + data;
  r.resize(80, ' ');
  return r + "\r\n";
}

inline void write_exp(const std::string& path, const std::vector<std::pair<std::string, std::string>>& records) {
  std::ofstream f(path, std::ios::binary);
  for (auto& [k, d] : records) f << exp_record(k, d);
}

// `v` right-justified in a field of `w` characters, as a record's integer field.
inline std::string right_justified(long long v, std::size_t w) {
  const std::string s = std::to_string(v);
  return std::string(w > s.size() ? w - s.size() : 0, ' ') + s;
}

// `n` bytes of noise, the same for the same seed: a file damaged beyond reading.
inline std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

inline std::string file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Every regular file of the current directory, by name.
inline std::map<std::string, std::string> snapshot_files() {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator("."))
    if (e.is_regular_file()) files[e.path().filename().string()] = file_bytes(e.path().string());
  return files;
}

// Each file of the snapshot is still there, byte for byte.
inline void expect_files_unchanged(const std::map<std::string, std::string>& before) {
  const auto after = snapshot_files();
  for (const auto& [name, bytes] : before) {
    ASSERT_TRUE(after.count(name)) << name << " disappeared";
    EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
  }
}

}  // namespace vesk::testing
