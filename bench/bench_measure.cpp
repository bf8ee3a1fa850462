// Times one benchmark process start to exit and reads its peak memory from
// the kernel, so every row of scripts/bench's table is measured alike
// whatever the benchmark prints itself. The command's own output passes
// through; last comes one table line:
//   BENCH|<name>|<size>|<seconds>|<rate>|<peak MiB>||
// Run: bench_measure NAME COUNT UNIT -- COMMAND [ARGS...]
// (the rate is COUNT UNIT per second; the size column is "COUNT UNIT").
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 6 || std::strcmp(argv[4], "--") != 0) {
    std::fprintf(stderr, "usage: bench_measure NAME COUNT UNIT -- COMMAND [ARGS...]\n");
    return 2;
  }
  const std::string name = argv[1], unit = argv[3];
  const long long count = std::atoll(argv[2]);
  std::vector<char*> command(argv + 5, argv + argc);
  command.push_back(nullptr);

  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("bench_measure: fork");
    return 2;
  }
  if (child == 0) {
    execvp(command[0], command.data());
    std::perror(command[0]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("bench_measure: wait");
    return 2;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // A failed run is no measurement: the table must not show it as one.
    std::printf("BENCH|%s|%lld %s|failed|||\n", name.c_str(), count, unit.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }
  std::printf("BENCH|%s|%lld %s|%.3f|%.0f %s/s|%.1f||\n", name.c_str(), count, unit.c_str(), seconds,
              seconds > 0 ? double(count) / seconds : 0.0, unit.c_str(), double(usage.ru_maxrss) / 1024.0);
  return 0;
}
