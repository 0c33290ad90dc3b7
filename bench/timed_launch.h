// timed_launch.h -- start-up timed from the exec, for the start-up probes: the
// program starts itself again with the launch time in its arguments, so that
// the new process's own start and dynamic loading count; and the marks of its
// steps written as JSON.
#pragma once

#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace timed_launch {

inline std::int64_t Read(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

inline std::int64_t Now() { return Read(CLOCK_MONOTONIC); }
// The main thread's processor time: on a loaded machine it shows what a step
// costs apart from waiting for a processor.
inline std::int64_t Busy() { return Read(CLOCK_THREAD_CPUTIME_ID); }

struct Launch {
  std::int64_t at = 0;    // Now() before the exec
  std::int64_t busy = 0;  // Busy() before the exec
};

// The first start execs the program again with "--launched AT,BUSY" in front
// of its arguments and does not return; the second takes them off and gives
// the launch. argv[0] stays.
inline Launch Relaunch(int& argc, char**& argv) {
  if (argc < 3 || std::strcmp(argv[1], "--launched") != 0) {
    const std::string launched = std::to_string(Now()) + "," + std::to_string(Busy());
    std::vector<char*> args{argv[0], const_cast<char*>("--launched"),
                            const_cast<char*>(launched.c_str())};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv("/proc/self/exe", args.data());
    std::perror("exec");
    std::_Exit(1);
  }
  const std::string launched = argv[2];
  Launch launch;
  launch.at = std::stoll(launched);
  launch.busy = std::stoll(launched.substr(launched.find(',') + 1));
  argv[2] = argv[0];
  argv += 2;
  argc -= 2;
  return launch;
}

// One step's end; the time since the mark before it is the step's.
struct Mark {
  std::string step;
  std::int64_t at = 0;
  std::int64_t busy = 0;
  std::int64_t slept = 0;  // ns slept on the main thread since the mark before
};

// {"marks": [...], "total_ms": ..., "total_cpu_ms": ..., "peak_rss_kib": ...},
// totals to the last mark.
inline void WriteMarks(std::FILE* out, const Launch& launch, const std::vector<Mark>& marks,
                       long peak_rss_kib) {
  std::fprintf(out, "{\n  \"marks\": [\n");
  std::int64_t before = launch.at;
  std::int64_t busy_before = launch.busy;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const Mark& m = marks[i];
    std::fprintf(out,
                 "    {\"step\": \"%s\", \"ms\": %.3f, \"cpu_ms\": %.3f, \"slept_ms\": %.3f, "
                 "\"at_ms\": %.3f}%s\n",
                 m.step.c_str(), static_cast<double>(m.at - before) / 1e6,
                 static_cast<double>(m.busy - busy_before) / 1e6,
                 static_cast<double>(m.slept) / 1e6, static_cast<double>(m.at - launch.at) / 1e6,
                 i + 1 < marks.size() ? "," : "");
    before = m.at;
    busy_before = m.busy;
  }
  const Mark last = marks.empty() ? Mark{"", launch.at, launch.busy, 0} : marks.back();
  std::fprintf(out, "  ],\n  \"total_ms\": %.3f,\n  \"total_cpu_ms\": %.3f,\n",
               static_cast<double>(last.at - launch.at) / 1e6,
               static_cast<double>(last.busy - launch.busy) / 1e6);
  std::fprintf(out, "  \"peak_rss_kib\": %ld\n}\n", peak_rss_kib);
}

}  // namespace timed_launch
