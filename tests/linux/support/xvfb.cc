#include "xvfb.h"

#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace brondel::testing {

XvfbServer::XvfbServer(const std::vector<std::string>& extraArgs) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(fds[1]),
                                "-noreset", "-nolisten", "tcp", "-screen", "0",
                                "1024x768x24"};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  ChildProcess::Options options;
  options.quiet = true;  // it reports each display number it finds taken
  process_ = std::make_unique<ChildProcess>(argv, options);
  close(fds[1]);

  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&wait, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
    number += c;
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  name_ = ":" + number;
}

}  // namespace brondel::testing
