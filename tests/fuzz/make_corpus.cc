// Writes the fuzz target's seed corpus: the slots of a few scripted
// recording sessions on the simulated platform, framed as playback inputs,
// and a few keyboard timelines framed as recording inputs.
//
//   brondel_make_corpus tests/fuzz/corpus

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/form_rig.h"
#include "support/key_chart.h"
#include "fuzz_input.h"

namespace brondel::fuzz {
namespace {

constexpr int kA = 30, kS = 31, kD = 32, kW = 17, kJ = 36, kK = 37, kOne = 2,
              kTwo = 3, kShift = 42, kF5 = 63, kUp = 200, kDown = 208,
              kLeft = 203, kRight = 205, kEnter = 28, kHome = 199,
              kDelete = 211;

// Records into F5 with the session `script` and returns the slot. The
// session ends with F5 pressed at `endMs`.
std::string Record(const std::function<void(FakeKeyboard&)>& script,
                   double endMs) {
  FakeRig rig;
  rig.fake.system.journaling = false;
  rig.Load();
  FakeKeyboard& keyboard = rig.fake.keyboard;
  keyboard.Hold(kShift, 0, 30);
  keyboard.Hold(kF5, 0, 40);
  script(keyboard);
  keyboard.Down(kF5, endMs);
  rig.form.State().CurrentKey = vk::F5;
  rig.form.RecordKeys();
  return rig.Slot(vk::F5);
}

bool Write(const std::string& folder, const std::string& name,
           const std::string& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace
}  // namespace brondel::fuzz

int main(int argc, char** argv) {
  using namespace brondel;
  using namespace brondel::fuzz;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];

  struct Session {
    const char* name;
    std::function<void(FakeKeyboard&)> script;
    double endMs;
  };
  const std::vector<Session> sessions = {
      {"tap", [](FakeKeyboard& k) { k.Hold(kA, 100, 220); }, 300},
      {"walk-and-jump",
       [](FakeKeyboard& k) {
         k.Hold(kRight, 100, 900);
         k.Hold(kJ, 300, 340);
         k.Hold(kUp, 350, 700);
         k.Hold(kK, 600, 610);
       },
       1000},
      {"menu",
       [](FakeKeyboard& k) {
         for (int i = 0; i < 6; ++i) k.Hold(kDown, 100 + i * 150, 160 + i * 150);
         k.Hold(kEnter, 1200, 1260);
         k.Hold(kHome, 1400, 1450);
         k.Hold(kDelete, 1500, 1510);
       },
       1700},
      {"long-pauses",
       [](FakeKeyboard& k) {
         k.Hold(kOne, 100, 5100);
         k.Hold(kTwo, 45000, 45001);
         k.Hold(kLeft, 94000, 94500);
       },
       95000},
      {"chord",
       [](FakeKeyboard& k) {
         for (int key : {kW, kA, kS, kD}) k.Down(key, 100);
         for (int key : {kW, kA, kS, kD}) k.Up(key, 100.5);
       },
       200},
      {"mash",
       [](FakeKeyboard& k) {
         const int keys[] = {kA, kS, kD, kW, kJ, kK, kUp, kDown, kLeft, kRight};
         for (int i = 0; i < 300; ++i)
           k.Hold(keys[i % 10], 100 + i * 7, 100 + i * 7 + 3 + i % 5);
       },
       2300},
  };
  bool ok = true;
  for (const Session& session : sessions) {
    const std::string slot = Record(session.script, session.endMs);
    ok &= Write(folder, std::string("play-") + session.name,
                PlaybackInput(300, slot));
    ok &= Write(folder, std::string("play-") + session.name + "-no-adjust",
                PlaybackInput(0, slot));
  }

  // Keyboard timelines for the recorder: F5 (slot 4), 1 ms reads, no
  // failures, then (step, key) pairs; key indexes follow the fuzz target's
  // timeline key list, whose first entries are A S D W.
  const std::string timelines[] = {
      std::string("\x01\x04\x00\x00", 4) + std::string("\x80\x00\x40\x00", 4),
      std::string("\x01\x04\x00\x00", 4) +
          std::string("\x10\x00\x01\x01\x01\x00\x02\x02\x02\x01\x03\x02", 12),
      std::string("\x01\x04\x01\x35", 4) +
          std::string("\x40\x1c\xff\x1c\x40\x03\x40\x03", 8),
  };
  int n = 0;
  for (const std::string& timeline : timelines)
    ok &= Write(folder, "record-" + std::to_string(++n), timeline);
  // A slot filled to its limit: A and S typed in turn, one change a
  // millisecond, until the recorder stops at 10 000 characters.
  std::string full("\x01\x04\x00\x00", 4);
  for (int i = 0; i < 2600; ++i) {
    full += '\x04';
    full += static_cast<char>(i % 4 < 2 ? 0 : 1);
  }
  ok &= Write(folder, "record-full-slot", full);
  return ok ? 0 : 1;
}
