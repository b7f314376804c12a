#include "x_helpers.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bench {

std::int64_t NowMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void SleepUntilMicros(std::int64_t deadline) {
  timespec ts{};
  ts.tv_sec = deadline / 1000000;
  ts.tv_nsec = (deadline % 1000000) * 1000;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
  }
}

StandIn::StandIn() {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) throw std::runtime_error("stand-in: no display");
  const int screen = DefaultScreen(display_);
  window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0,
                                320, 240, 0, 0, WhitePixel(display_, screen));
  XStoreName(display_, window_, "Connectix Virtual Game Station");
  XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
  XMapWindow(display_, window_);
  for (;;) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == MapNotify) break;
  }
  Focus();
  thread_ = std::thread([this] { Run(); });
}

StandIn::~StandIn() {
  stop_ = true;
  thread_.join();
  XCloseDisplay(display_);
}

void StandIn::Focus() {
  std::lock_guard<std::mutex> lock(mutex_);
  XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  XSync(display_, False);
}

void StandIn::Run() {
  pollfd fd{ConnectionNumber(display_), POLLIN, 0};
  while (!stop_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress || event.type == KeyRelease)
          received_.push_back({NowMicros(), event.xkey.keycode, event.type == KeyPress,
                               event.xkey.time});
      }
    }
    poll(&fd, 1, 20);
  }
}

std::vector<Received> StandIn::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Received> taken;
  taken.swap(received_);
  return taken;
}

Driver::Driver() {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) throw std::runtime_error("driver: no display");
  int a, b, c, d;
  if (!XTestQueryExtension(display_, &a, &b, &c, &d))
    throw std::runtime_error("driver: no XTEST");
}

Driver::~Driver() { XCloseDisplay(display_); }

unsigned Driver::KeyCodeOf(unsigned long keysym) {
  return XKeysymToKeycode(display_, keysym);
}

std::int64_t Driver::Key(unsigned long keysym, bool press) {
  XTestFakeKeyEvent(display_, KeyCodeOf(keysym), press ? True : False, CurrentTime);
  XSync(display_, False);
  return NowMicros();
}

double CpuSeconds(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long PeakMemoryKiB(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

int XServerPid() {
  // NOTE: never looked up by name: other helpers' Xvfb servers run beside
  // the bench's, and the figures would be another server's.
  const char* named = std::getenv("BRONDEL_BENCH_XVFB_PID");
  const int pid = named != nullptr ? std::atoi(named) : 0;
  if (pid <= 0 || kill(pid, 0) != 0) {
    std::fprintf(stderr,
                 "BRONDEL_BENCH_XVFB_PID names no running X server (\"%s\"); "
                 "scripts/bench sets it\n",
                 named != nullptr ? named : "");
    return 0;
  }
  return pid;
}

Stats Summarize(std::vector<double> values) {
  Stats stats;
  stats.runs = values.size();
  if (values.empty()) return stats;
  std::sort(values.begin(), values.end());
  const auto at = [&](double q) {
    const std::size_t i = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
  };
  stats.median = at(0.5);
  stats.p95 = at(0.95);
  stats.max = values.back();
  return stats;
}

}  // namespace bench
