// Whole-program runs for tests: the bundled example experiment, a built program run on typed answers, and one driven in a screen window.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/plot_test_support.hpp"

extern char** environ;

namespace vesk::test {

// The example experiment on solid benzene (tools/make_example.py), written
// once per test program into a folder of its own and removed at its end.
// Empty when /usr/bin/python3 with gemmi and numpy cannot make it.
class ExampleExperiment {
 public:
  static const std::filesystem::path& folder() {
    static ExampleExperiment example;
    return example.folder_;
  }
  // Copies the example's files into `to`.
  static void copy_to(const std::filesystem::path& to) {
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
      std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
  }

 private:
  ExampleExperiment() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk_example_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    const std::filesystem::path dir = pattern;
    if (run_command("/usr/bin/python3 '" VESK_SOURCE_DIR "/tools/make_example.py' '" + (dir / "files").string() + "'",
                    dir / "make_example.log") == 0)
      folder_ = dir / "files";
    root_ = dir;
  }
  ~ExampleExperiment() {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }
  std::filesystem::path root_, folder_;
};

inline std::string built_program(const std::string& name) { return std::string(VESK_BINARY_DIR) + "/" + name; }

// Why a built program cannot be run on the example in a window here: no
// display, a missing X tool, the program not built, no example experiment.
// Empty when it can.
inline std::string window_example_missing(const std::string& program) {
  if (std::getenv("DISPLAY") == nullptr) return "no X display";
  for (const char* tool : {"xdotool", "import", "convert", "timeout"})
    if (!have_tool(tool)) return std::string(tool) + " is not installed";
  if (!std::filesystem::exists(built_program(program))) return program + " is not built";
  if (ExampleExperiment::folder().empty()) return "/usr/bin/python3 with gemmi and numpy is needed";
  return {};
}

// What a finished run left: its exit status, the console (standard output)
// and the standard error stream.
struct FinishedRun {
  int status = -1;
  std::string console, errors;
};

// Runs a built program in `dir` on the typed lines, with no display when
// `display` is false.
inline FinishedRun run_program(const std::string& name, const std::vector<std::string>& args, const std::string& typed,
                               const std::filesystem::path& dir, bool display = true) {
  {
    std::ofstream(dir / "typed.txt", std::ios::binary) << typed;
  }
  std::string command = "(cd '" + dir.string() + "' && " + (display ? "" : "env -u DISPLAY ") + "'" +
                        built_program(name) + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " <typed.txt >console.txt 2>errors.txt)";
  FinishedRun run;
  run.status = run_command(command, dir / "run.log");
  run.console = file_text(dir / "console.txt");
  run.errors = file_text(dir / "errors.txt");
  return run;
}

inline void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Waits until `done` holds, looking every 100 ms; false when it does not in time.
inline bool wait_for(std::chrono::milliseconds limit, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    pause_ms(100);
  }
  return false;
}

// A program run with a screen window: typed answers through a pipe, the
// console into a file, and a way to tell when it waits for a key in its window.
class WindowProgram {
 public:
  WindowProgram(const std::string& exe, const std::vector<std::string>& args, const std::filesystem::path& console) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addclose(&fa, fds[1]);
    posix_spawn_file_actions_addopen(&fa, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[0]);
    typing_ = fds[1];
  }
  // A program still running at the end of the test is killed.
  ~WindowProgram() {
    end_typing();
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  WindowProgram(const WindowProgram&) = delete;
  WindowProgram& operator=(const WindowProgram&) = delete;
  bool started() const { return pid_ > 0; }

  void type(const std::string& text) {
    if (typing_ >= 0 && write(typing_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) end_typing();
  }
  void end_typing() {
    if (typing_ >= 0) close(typing_);
    typing_ = -1;
  }

  // Waits for the end of the run; false when it does not come in time.
  bool wait_exit(std::chrono::milliseconds limit) {
    return wait_for(limit, [&] {
      int status = 0;
      return exited_ = waitpid(pid_, &status, WNOHANG) == pid_;
    });
  }

  // The program sleeps waiting for the window (a key at the cursor) when it
  // sits in poll or select without using the processor, several looks in a
  // row: the short waits for the X server while drawing do not last.
  bool waits_for_window() const {
    long last_ticks = -1;
    for (int look = 0; look < 4; ++look) {
      if (look > 0) pause_ms(100);
      const long ticks = cpu_ticks();
      if (!in_event_wait() || ticks < 0 || (last_ticks >= 0 && ticks != last_ticks)) return false;
      last_ticks = ticks;
    }
    return true;
  }

  // The X id of the program's plot window once the program waits at its
  // cursor there (within 30 s); empty, with why, when the window does not
  // show or the program never waits. `log` takes xdotool's output.
  std::string plot_window_at_cursor(const std::filesystem::path& log, std::string& why) const {
    run_command("timeout 30 xdotool search --sync --onlyvisible --name '^giza$' | head -1", log);
    std::string window = file_text(log);
    while (!window.empty() && (window.back() == '\n' || window.back() == ' ')) window.pop_back();
    if (window.empty()) {
      why = "no plot window";
      return {};
    }
    if (!wait_for(std::chrono::seconds(30), [&] { return waits_for_window(); })) {
      why = "the program never waited at the cursor";
      return {};
    }
    return window;
  }

 private:
  bool in_event_wait() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
    long nr = -1;
    if (!(in >> nr)) return false;
    const std::vector<long> waits = {
#ifdef SYS_poll
        SYS_poll,
#endif
#ifdef SYS_select
        SYS_select,
#endif
        SYS_ppoll, SYS_pselect6};
    return std::find(waits.begin(), waits.end(), nr) != waits.end();
  }
  long cpu_ticks() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close_paren = stat.rfind(')');
    if (close_paren == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close_paren + 2));
    std::string f;
    long utime = 0, stime = 0;
    // Fields 3 to 13 come before utime (14) and stime (15).
    for (int k = 3; k <= 13; ++k) fields >> f;
    if (!(fields >> utime >> stime)) return -1;
    return utime + stime;
  }

  pid_t pid_ = 0;
  int typing_ = -1;
  bool exited_ = false;
};

}  // namespace vesk::test
