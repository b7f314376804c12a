// brondel_bench: the timing and cost figures, on the X server named by
// $DISPLAY (scripts/bench starts a private Xvfb for it).
//   brondel_bench fidelity [events] [--polling]
//   brondel_bench live <path to brondel> [idle seconds] [--polling]
//   brondel_bench save [runs]
//   brondel_bench frames <path to the frame game> [taps]
// --polling: the reference run, the loops polling without pause as they
// did before they could wait.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto flag = std::find(args.begin(), args.end(), "--polling");
  const bool polling = flag != args.end();
  if (polling) args.erase(flag);
  const std::string mode = !args.empty() ? args[0] : "";
  bench::Report report;
  int status = 2;
  if (mode == "fidelity") {
    status = bench::RunFidelity(report, args.size() > 1 ? std::atoi(args[1].c_str()) : 200,
                                polling);
  } else if (mode == "frames" && args.size() > 1) {
    return bench::RunFrames(args[1], args.size() > 2 ? std::atoi(args[2].c_str()) : 20);
  } else if (mode == "live" && args.size() > 1) {
    status = bench::RunLive(report, args[1],
                            args.size() > 2 ? std::atoi(args[2].c_str()) : 60, polling);
  } else if (mode == "save") {
    status = bench::RunSave(report, args.size() > 1 ? std::atoi(args[1].c_str()) : 200);
  } else {
    std::fprintf(stderr, "usage: brondel_bench fidelity [events] [--polling] | "
                 "live <brondel> [idle s] [--polling] | save [runs] | frames <game> [taps]\n");
    return 2;
  }
  std::printf("%s", report.Markdown().c_str());
  return status;
}
