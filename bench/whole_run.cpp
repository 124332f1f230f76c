// Whole-program runs against a baseline command: elapsed and CPU time, page faults, peak memory.
//
// whole_run RUNS DIR STDIN PROGRAM [ARGS...] -- BASELINE [ARGS...]
// runs both commands once in folder DIR (the warm-up: their files come into
// the page cache), then RUNS times each, alternately, the program's standard
// input from file STDIN and the baseline's from /dev/null, both writing to
// /dev/null. Prints one line of medians: the program's and the baseline's
// elapsed and CPU (user + system) milliseconds, and the program's minor page
// faults and peak resident kilobytes (of its last run) with the baseline's.
// CPU time is printed beside elapsed time because on a shared machine the
// elapsed time of a short run is mostly waiting for a processor.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Run {
  double elapsed_ms = 0, cpu_ms = 0;
  long faults = 0, peak_kb = 0;
};

Run run_once(const std::string& dir, const std::string& input, std::vector<char*> argv) {
  argv.push_back(nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(input.c_str(), O_RDONLY), out = ::open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0), ::dup2(out, 1), ::dup2(out, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage use{};
  ::wait4(pid, &status, 0, &use);
  Run r;
  r.elapsed_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  r.cpu_ms = (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
  r.faults = use.ru_minflt;
  r.peak_kb = use.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "whole_run: %s failed (status %d)\n", argv[0], status);
    std::exit(1);
  }
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: whole_run RUNS DIR STDIN PROGRAM [ARGS...] -- BASELINE [ARGS...]\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  const std::string dir = argv[2], input = argv[3];
  std::vector<char*> program, baseline;
  bool after = false;
  for (int i = 4; i < argc; ++i) {
    if (std::string(argv[i]) == "--" && !after) {
      after = true;
      continue;
    }
    (after ? baseline : program).push_back(argv[i]);
  }
  if (program.empty() || baseline.empty()) return 2;
  run_once(dir, input, program);
  run_once(dir, "/dev/null", baseline);
  std::vector<double> pe, pc, be, bc;
  Run p, b;
  for (int k = 0; k < runs; ++k) {
    b = run_once(dir, "/dev/null", baseline);
    p = run_once(dir, input, program);
    pe.push_back(p.elapsed_ms), pc.push_back(p.cpu_ms), be.push_back(b.elapsed_ms), bc.push_back(b.cpu_ms);
  }
  std::printf("%.2f %.2f %.2f %.2f %ld %ld %ld %ld\n", median(pe), median(pc), median(be), median(bc), p.faults,
              b.faults, p.peak_kb, b.peak_kb);
  return 0;
}
