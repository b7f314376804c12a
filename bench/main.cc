// brondel_bench: the timing and cost figures, on the X server named by
// $DISPLAY (scripts/bench starts a private Xvfb for it).
//   brondel_bench fidelity [events]
//   brondel_bench live <path to brondel> [idle seconds]
//   brondel_bench save [runs]
//   brondel_bench frames <path to the frame game> [taps]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench.h"

namespace bench {

void Report::Row(const std::string& figure, const Stats& stats) {
  char line[512];
  std::snprintf(line, sizeof line, "| %s | %.3f | %.3f | %.3f | %zu |",
                figure.c_str(), stats.median, stats.p95, stats.max, stats.runs);
  rows_.emplace_back(line);
  std::fprintf(stderr, "%s\n", line);
}

std::string Report::Markdown() const {
  std::string text = "| figure | median | p95 | max | runs |\n|---|---:|---:|---:|---:|\n";
  for (const std::string& row : rows_) text += row + "\n";
  for (const std::string& note : notes_) text += "\n- " + note;
  if (!notes_.empty()) text += "\n";
  return text;
}

}  // namespace bench

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  bench::Report report;
  int status = 2;
  if (mode == "fidelity") {
    status = bench::RunFidelity(report, argc > 2 ? std::atoi(argv[2]) : 200);
  } else if (mode == "frames" && argc > 2) {
    return bench::RunFrames(argv[2], argc > 3 ? std::atoi(argv[3]) : 20);
  } else if (mode == "live" && argc > 2) {
    status = bench::RunLive(report, argv[2], argc > 3 ? std::atoi(argv[3]) : 60);
  } else if (mode == "save") {
    status = bench::RunSave(report, argc > 2 ? std::atoi(argv[2]) : 200);
  } else {
    std::fprintf(stderr, "usage: brondel_bench fidelity [events] | live <brondel> [idle s] | "
                 "save [runs] | frames <game> [taps]\n");
    return 2;
  }
  std::printf("%s", report.Markdown().c_str());
  return status;
}
