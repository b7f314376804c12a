#pragma once

#include <cstdint>

#include "macro/macro_context.h"

namespace brondel {

// Each event of a macro is injected this many times in a row.
inline constexpr int kInjectionsPerEvent = 20;

// Plays the slot of the function key `triggerKey` (F1..F12) into whatever
// window has the focus, each delay shortened by the timing slider's value,
// in the slot's play mode (ToolState::Modes): once; pass after pass while
// the key stays down (looked at after each pass); or pass after pass until
// the key is pressed again (seen during a pass, the loop ends after it).
// Keys a pass leaves down are let go at its end; a pass that sends no key
// is never repeated.
// Holding right Shift during a wait ends it early, and so does a request to
// end the program from outside (context.abort) or a switch away from the
// user's session (MacroContext::MustEnd), at any point; a wait sleeps until a key
// moves or its end is near. Every key stays down, and up before it is
// pressed again, for at least the tool state's MinKeyTime
// ticks; where that is longer than the recorded timing, the rest of the
// macro moves later. Keys it pressed and did not release are released before
// it returns, whatever the ending (honouring MinKeyTime only at a normal
// end: after right Shift or a request to end they follow at once). Errors
// (a bad trigger key, a failed read or injection) end the playback and are
// rethrown to the caller.
void PlayKeys(MacroContext& context, std::int16_t triggerKey);

// Sends one recorded event: the key's own scan code and extended flag from
// the key table (kKeys), `kInjectionsPerEvent` times.
void SendKeyEvent(KeyInjector& injector, std::uint8_t keyCode, bool release);
// One injection of that event.
void SendInjection(KeyInjector& injector, std::uint8_t keyCode, bool release);

}  // namespace brondel
