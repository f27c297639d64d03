// Start-up time of two programs side by side: each is started `runs` times,
// alternating, and reports the CLOCK_MONOTONIC time of its first painted
// window (bench/FirstPaint.h); the launcher reads the same clock right
// before it starts the process. Prints the medians and their ratio.
//
//   startup_bench RUNS PROGRAM BASELINE
//
// The programs inherit the environment (QT_QPA_PLATFORM=offscreen, the
// working directory and WINEPREFIX for the program's tables).

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Nanoseconds from starting `program` to its first paint, or -1.
long long TimeOnce(const char* program) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* argv[] = {const_cast<char*>(program), nullptr};
  pid_t pid = 0;
  const long long start = NowNs();
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return -1;
  }
  std::string text;
  char buffer[256];
  ssize_t got;
  while ((got = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, got);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const size_t at = text.find("first_paint_ns: ");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) return -1;
  return std::atoll(text.c_str() + at + std::strlen("first_paint_ns: ")) - start;
}

double MedianMs(std::vector<long long> ns) {
  std::sort(ns.begin(), ns.end());
  return static_cast<double>(ns[ns.size() / 2]) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::atoi(argv[1]) < 1) {
    std::fprintf(stderr, "Aufruf: startup_bench LÄUFE PROGRAMM VERGLEICHSPROGRAMM\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<long long> program, baseline;
  // One unmeasured start each, so that both find their libraries in the page cache.
  for (int i = -1; i < runs; ++i) {
    for (int which = 0; which < 2; ++which) {
      const long long ns = TimeOnce(argv[2 + which]);
      if (ns < 0) {
        std::fprintf(stderr, "startup_bench: %s meldete kein erstes Zeichnen\n", argv[2 + which]);
        return 1;
      }
      if (i >= 0) (which == 0 ? program : baseline).push_back(ns);
    }
  }
  const double a = MedianMs(program);
  const double b = MedianMs(baseline);
  std::printf("program_ms: %.2f\nbaseline_ms: %.2f\nratio: %.3f\n", a, b, a / b);
  return 0;
}
