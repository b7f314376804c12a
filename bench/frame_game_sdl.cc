// A stand-in game: an SDL2 window that, as emulators do, looks at the
// keyboard once per frame (SDL_PumpEvents, then SDL_GetKeyboardState) and
// never at the key events themselves. Prints "ready <X window id>" once its
// window exists, then "seen <SDL scancode> <frame>" for each key that is
// down in a frame after being up in the frame before.
//   brondel_frame_game [frames per second, default 60]
#include <SDL.h>
#include <SDL_syswm.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  const double hz = argc > 1 ? std::atof(argv[1]) : 60;
  if (hz <= 0 || SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "frame game: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Brondel frame game", 400, 40, 320, 240,
                                        SDL_WINDOW_SHOWN);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)) {
    std::fprintf(stderr, "frame game: %s\n", SDL_GetError());
    return 1;
  }
  std::printf("ready %lu\n", static_cast<unsigned long>(info.info.x11.window));
  std::fflush(stdout);

  const long periodNs = static_cast<long>(1e9 / hz);
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  std::vector<Uint8> last(static_cast<std::size_t>(count), 0);
  for (unsigned long frame = 0;; ++frame) {
    SDL_PumpEvents();
    if (SDL_HasEvent(SDL_QUIT)) break;
    // Only the state counts; the queued events are dropped.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int code = 0; code < count; ++code) {
      if (keys[code] != 0 && last[static_cast<std::size_t>(code)] == 0)
        std::printf("seen %d %lu\n", code, frame);
      last[static_cast<std::size_t>(code)] = keys[code];
    }
    std::fflush(stdout);
    next.tv_nsec += periodNs;
    while (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
