#include "macro/dispatcher.h"

#include <exception>
#include <string>
#include <string_view>

#include "input/key_tables.h"
#include "macro/player.h"
#include "macro/recorder.h"
#include "platform/skip_on_error.h"

namespace brondel {

namespace {

// "Repeating F5": what the window says while the slot's key holds the
// thread.
void ShowActivity(MacroContext& context, std::string_view what, std::int16_t code) {
  if (!context.showActivity) return;
  std::string text(what);
  text += " F";
  text += std::to_string(code - kFirstFunctionKey + 1);
  SkipOnError([&] { context.showActivity(text); });
}

std::string_view PlayingText(PlayMode mode) {
  switch (mode) {
    case PlayMode::Repeat:
      return "Repeating";
    case PlayMode::Toggle:
      return "Looping";
    case PlayMode::Once:
      break;
  }
  return "Playing";
}

}  // namespace

void Timer1_Timer(MacroContext& context) {
  ToolState& state = context.state;
  DInput& input = context.input;
  // Off for the tick and on at its end, so ticks never nest or pile up
  // however long a recording or playback holds the thread.
  SkipOnError([&] { context.view.SetTimerEnabled(false); });
  SkipOnError([&] { input.ReadWatchedKeys(state.WatchedKeys); });

  // Whether the session is switched away, asked again only after a
  // recording or a playback (a source may read a file to tell): the
  // recorder and the player look for a switch themselves all along.
  bool away = !input.SessionActive();
  for (std::int16_t code = kFirstFunctionKey; code <= kLastFunctionKey; ++code) {
    // The program is ending, or the session is switched away: start
    // nothing more, not even a key pressed in the same tick as the playback
    // the request or the switch cut short.
    if (context.abort.Raised() || away) break;
    // The slot's play key, whatever key that is; the latch keeps the
    // slot's name.
    const auto scan = static_cast<std::size_t>(
        state.Hotkeys.play[static_cast<std::size_t>(code - kFirstFunctionKey)]);
    std::int16_t& latch = state.KeyWasDown[static_cast<std::size_t>(code)];
    if (input.KeyDown.at(scan) == 0) {
      latch = 0;
      continue;
    }
    if (input.KeyDown.at(static_cast<std::size_t>(state.Hotkeys.recordModifier)) != 0) {
      // Every tick that sees Shift with the key records, latched or not.
      for (int beep = 0; beep < 3; ++beep)
        SkipOnError([&] { context.beeper.Beep(); });
      state.CurrentKey = code;
      ShowActivity(context, "Recording", code);
      SkipOnError([&] { RecordKeys(context); });
      away = !input.SessionActive();
    } else if (latch == 0) {
      // The tick goes on whatever the playback met; its error is noted for
      // the window to say (PlayKeys has released its keys by then).
      ShowActivity(context, PlayingText(state.Mode(code)), code);
      try {
        PlayKeys(context, code);
      } catch (const std::exception& error) {
        state.PlaybackError = error.what();
      } catch (...) {
        state.PlaybackError = "unknown error";
      }
      state.CurrentKey = code;
      away = !input.SessionActive();
    }
    latch = -1;
  }

  SkipOnError([&] { context.view.SetTimerEnabled(true); });
}

}  // namespace brondel
