// Plays the user at the keyboard: key events through XTest on deadlines.
//   brondel_key_driver <ms>:down:<keysym> <ms>:up:<keysym> ...
// <ms> counts from the driver's start; keysyms by name (Shift_L, F5, a).
//   <ms>:light:on|off   waits (60 s at most) until the Scroll Lock light is
//                       so, and counts the later steps' times from then;
//                       ends with 3 if it never is.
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
      if (action == "light") {
        const bool on = key == "on";
        if (!brondel::testing::XClient::WaitUntil(
                [&] { return client.ScrollLockLightOn() == on; }, 60000)) {
          std::fprintf(stderr, "key driver: the Scroll Lock light never went %s\n",
                       key.c_str());
          return 3;
        }
        client.StartClock();
      } else if (action == "down")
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
