// Taps seen by a game that samples its keyboard once per frame: a driver
// types human taps while the window logic records them (in this process, on
// the real X11 keyboard, injector and clock), then they are played at two
// adjustments, with the minimum key time at its default and at 0, into an
// SDL2 stand-in game at 60 and at 30 frames a second.
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/form_brondel.h"
#include "bench.h"
#include "real_x11.h"
#include "script.h"
#include "x_helpers.h"

extern char** environ;

namespace bench {

namespace {

// The stand-in game as a child process, its output in a file.
class FrameGame {
 public:
  FrameGame(std::string binary, double hz) {
    char name[] = "/tmp/brondel-frames-XXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    std::string rate = std::to_string(hz);
    char* argv[] = {binary.data(), rate.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fd);
  }
  ~FrameGame() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    unlink(path_.c_str());
  }

  // The game's X window once it is up; 0 if it never came.
  unsigned long WaitReady(int ms) {
    for (int waited = 0; pid_ > 0 && waited < ms; waited += 50) {
      std::ifstream out(path_);
      std::string word;
      unsigned long window = 0;
      if (out >> word >> window && word == "ready") return window;
      SleepUntilMicros(NowMicros() + 50000);
    }
    return 0;
  }

  // Letters that went down in a frame since the last call: taps seen.
  int TakeSeen() {
    std::ifstream out(path_);
    out.seekg(offset_);
    std::string line;
    int seen = 0;
    while (std::getline(out, line)) {
      if (out.eof()) break;  // a line still being written
      offset_ = out.tellg();
      int code = 0;
      unsigned long frame = 0;
      // SDL scancodes 4..29 are the letters A..Z.
      if (std::sscanf(line.c_str(), "seen %d %lu", &code, &frame) == 2 &&
          code >= 4 && code <= 29)
        ++seen;
    }
    return seen;
  }

 private:
  pid_t pid_ = -1;
  std::string path_;
  std::streamoff offset_ = 0;
};

}  // namespace

int RunFrames(const std::string& game, int taps) {
  RealX11 x11;
  if (!x11.session.IsOpen()) {
    std::fprintf(stderr, "frames: no X display\n");
    return 1;
  }
  brondel::FormBrondel form(x11.PlatformWith(x11.keyboard), x11.fake.view);
  form.Form_Load();
  Driver driver;
  Display* display = XOpenDisplay(nullptr);

  std::printf("| frame rate | played at adjustment | min key time, ms | taps seen in a frame |\n");
  std::printf("|---:|---:|---:|---:|\n");
  for (const double hz : {60.0, 30.0}) {
    FrameGame frames(game, hz);
    const unsigned long window = frames.WaitReady(10000);
    if (window == 0) {
      std::fprintf(stderr, "frames: the game did not start\n");
      return 1;
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    SleepUntilMicros(NowMicros() + 500000);
    (void)frames.TakeSeen();

    // The user's taps, into F5's slot; the game sees them as they are typed.
    const std::vector<ScriptEvent> script = TapScript(taps, 11);
    std::thread typist([&] {
      const std::int64_t start = NowMicros() + 300000;
      for (const ScriptEvent& event : script) {
        SleepUntilMicros(start + static_cast<std::int64_t>(event.atMs * 1000));
        driver.Key(event.keysym, event.press);
      }
      SleepUntilMicros(NowMicros() + 200000);
      driver.Key(XK_F5, true);
      SleepUntilMicros(NowMicros() + 30000);
      driver.Key(XK_F5, false);
    });
    form.State().CurrentKey = 116;
    form.RecordKeys();
    typist.join();
    SleepUntilMicros(NowMicros() + 300000);
    std::printf("| %.0f Hz | (typed) | - | %d of %d |\n", hz, frames.TakeSeen(), taps);

    std::int64_t passMicros = 0;  // one pass at 300 and the default
    for (const std::int16_t adjust : {std::int16_t{300}, std::int16_t{0}}) {
      for (const std::int32_t minKeyTime : {brondel::kDefaultMinKeyTime, 0}) {
        x11.fake.view.slider = adjust;
        form.State().MinKeyTime = minKeyTime;
        const std::int64_t started = NowMicros();
        form.PlayKeys(116);
        if (adjust == 300 && minKeyTime == brondel::kDefaultMinKeyTime)
          passMicros = NowMicros() - started;
        SleepUntilMicros(NowMicros() + 300000);
        std::printf("| %.0f Hz | %d | %d%s | %d of %d |\n", hz, adjust, minKeyTime,
                    minKeyTime == brondel::kDefaultMinKeyTime ? " (default)" : "",
                    frames.TakeSeen(), taps);
        std::fflush(stdout);
      }
    }

    // Looped: the slot in toggle mode, F5 pressed again in the middle of
    // the third pass, so that the loop ends after it. Every tap of every
    // pass is seen, those on either side of a seam between passes too.
    x11.fake.view.slider = 300;
    form.State().MinKeyTime = brondel::kDefaultMinKeyTime;
    form.State().Mode(116) = brondel::PlayMode::Toggle;
    std::thread stopper([&] {
      SleepUntilMicros(NowMicros() + passMicros * 5 / 2);
      driver.Key(XK_F5, true);
      SleepUntilMicros(NowMicros() + 30000);
      driver.Key(XK_F5, false);
    });
    form.PlayKeys(116);
    stopper.join();
    form.State().Mode(116) = brondel::PlayMode::Once;
    SleepUntilMicros(NowMicros() + 300000);
    std::printf("| %.0f Hz | 300, toggled for 3 passes | %d (default) | %d of %d |\n", hz,
                brondel::kDefaultMinKeyTime, frames.TakeSeen(), 3 * taps);
    std::fflush(stdout);
  }
  XCloseDisplay(display);
  form.Form_Unload();
  return 0;
}

}  // namespace bench
