#pragma once

#include <string>
#include <vector>

#include "x_helpers.h"

namespace bench {

// Collects the figures as Markdown table rows and notes.
class Report {
 public:
  void Row(const std::string& figure, const Stats& stats);
  void Note(const std::string& note) { notes_.push_back(note); }
  std::string Markdown() const;

 private:
  std::vector<std::string> rows_;
  std::vector<std::string> notes_;
};

// A figure measured once.
inline Stats Single(double value) { return Stats{value, value, value, 1}; }

// `polling`: the reference run, loops polling without pause as before
// they could wait.
int RunFidelity(Report& report, int events, bool polling);
int RunLive(Report& report, const std::string& program, int idleSeconds,
            bool polling);
int RunSave(Report& report, int runs);
// Prints its own table: taps seen by the frame-sampling game `game`.
int RunFrames(const std::string& game, int taps);

}  // namespace bench
