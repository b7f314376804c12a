#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "backends/fake/fake_time.h"

namespace brondel {

// What was typed or sent, written as the macros file writes a slot:
//
//   +A |120| -A +Right |0| +Up
//
// "+Key" a press, "-Key" a release, "|N|" a delay before the element after
// it. Keys go by their chart names (support/key_chart.h); a byte that is no
// key is "#" and its code ("+#7").

// A key's readable name: its chart name, or "#" and its virtual-key code.
std::string ReadableKey(std::uint8_t virtualKey);

// The slot bytes of a readable macro: "+A |120| -A" is "\x01A|120|\x02A".
// A delay field is copied as written ("|0007|" stays "|0007|"). A token
// that is none of these fails the test.
std::string MacroOf(std::string_view readable);

// A slot's bytes read back into that form, for messages: every byte that is
// not an element shows as "<code>".
std::string ReadableMacro(std::string_view slot);

// The slot's presses and releases alone, delays and stray bytes left out:
// "+A +Up -Up -A".
std::string MacroKeys(std::string_view slot);

// Passes when `slot` holds exactly the bytes of `readable`; says both in
// the readable form when not.
::testing::AssertionResult IsMacro(std::string_view slot, std::string_view readable);

// The injected keys in the same form. One "+A" stands for one event as the
// player sends it: 20 identical injections of the key's virtual-key code
// with its chart scan code (E0 keys with the extended flag). Where a run
// differs, the token says how: "+Ax7" for a run of 7, "+A(scan 31 flags 0)"
// for another scan code or flag, "+A(over 5 ms)" for injections spread over
// time. "|N|" is the N ms that passed before an event's first injection,
// counted from `startMs` for the first event.
std::string Sent(const FakeInjector& injector, std::uint64_t startMs = 0);

// The same without the delays: "+A +S -A -S".
std::string SentKeys(const FakeInjector& injector);

}  // namespace brondel
