// Plays the user at the keyboard: key events through XTest on deadlines.
//   brondel_key_driver <ms>:down:<keysym> <ms>:up:<keysym> ...
// <ms> counts from the driver's start; keysyms by name (Shift_L, F5, a).
#include <cstdio>
#include <string>

#include "support/x_client.h"

int main(int argc, char** argv) {
  try {
    brondel::testing::XClient client("");
    client.StartClock();
    for (int i = 1; i < argc; ++i) {
      const std::string step = argv[i];
      const std::size_t first = step.find(':');
      const std::size_t second = step.find(':', first + 1);
      if (first == std::string::npos || second == std::string::npos) {
        std::fprintf(stderr, "key driver: bad step %s\n", step.c_str());
        return 2;
      }
      client.At(std::stoi(step.substr(0, first)));
      const std::string action = step.substr(first + 1, second - first - 1);
      const std::string key = step.substr(second + 1);
      if (action == "down")
        client.Down(key);
      else
        client.Up(key);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "key driver: %s\n", error.what());
    return 1;
  }
  return 0;
}
