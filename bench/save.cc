// What keeping the macros costs the tick that ends a recording: the tick
// that writes the macros file (temporary file, fsync, rename, fsync of the
// folder) against the same tick with nothing to write. The files go to
// $XDG_CONFIG_HOME/brondel on the real disk; every other service is the
// simulated one.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/form_brondel.h"
#include "bench.h"
#include "macro/macro_format.h"
#include "backends/fake/fake_platform.h"
#include "backends/x11/posix_file_finder.h"
#include "backends/x11/posix_user_files.h"

namespace bench {

namespace {

// A slot of `events` taps of A, 120 ms each, as a recording writes them.
std::string Taps(int events) {
  std::string slot;
  for (int i = 0; i < events / 2; ++i) {
    if (i > 0) brondel::AppendDelayField(slot, 80);
    brondel::AppendEvent(slot, brondel::kDownMarkCode, 65);
    brondel::AppendDelayField(slot, 120);
    brondel::AppendEvent(slot, brondel::kUpMarkCode, 65);
  }
  return slot;
}

double TickMs(brondel::FormBrondel& form, bool save) {
  if (save) ++form.State().RecordingsEnded;
  const auto start = std::chrono::steady_clock::now();
  form.Timer1_Timer();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The simulated platform with the real files and file finder.
brondel::Platform OnTheDisk(brondel::FakePlatform& fake, brondel::PosixUserFiles& userFiles,
                            brondel::PosixFileFinder& files) {
  return brondel::Platform{fake.keyboard, fake.injector, fake.clock,    fake.keyStates,
                           fake.beeper,   fake.dialogs,  fake.windows,  fake.programs,
                           files,         fake.registry, fake.urls,     fake.instanceLock,
                           userFiles,     fake.abort};
}

// Start-up with a macros file of `lines` lines that do not read: the file
// read, every line parsed and kept, the messages made and shown (in the
// simulated box). Each run is a new program's start.
void StartUpWithBadLines(Report& report, int lines, int runs) {
  std::string folder;
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    brondel::FakePlatform fake;
    brondel::PosixUserFiles userFiles;
    brondel::PosixFileFinder files;
    const brondel::Platform platform = OnTheDisk(fake, userFiles, files);
    folder = userFiles.ConfigFolder();
    std::filesystem::create_directories(folder);
    std::string text = "brondel-macros 1\n";
    for (int i = 0; i < lines; ++i) text += "F1: +A |1x| -A\n";
    brondel::AtomicWrite(userFiles, folder + "/macros.txt", text);
    brondel::FormBrondel form(platform, fake.view);
    const auto start = std::chrono::steady_clock::now();
    form.Form_Load();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::filesystem::remove(folder + "/macros.txt");
  report.Row("start-up with a macros file of " + std::to_string(lines) +
                 " lines that do not read, ms",
             Summarize(times));
}

}  // namespace

int RunSave(Report& report, int runs) {
  StartUpWithBadLines(report, 100000, 5);
  brondel::FakePlatform fake;
  brondel::PosixUserFiles userFiles;
  brondel::PosixFileFinder files;
  const brondel::Platform platform = OnTheDisk(fake, userFiles, files);
  brondel::FormBrondel form(platform, fake.view);
  form.Form_Load();
  if (form.MacrosPath().empty()) {
    std::fprintf(stderr, "save: no configuration folder\n");
    return 1;
  }
  struct Case {
    const char* name;
    int slots;
    int events;
  };
  // One short combo; twelve slots each as long as a recording can be (a tap
  // with its two delays is 13 characters: 769 taps make 9 997).
  for (const Case& c : {Case{"one slot of 10 events (~60 bytes)", 1, 10},
                        Case{"twelve full slots (~12 x 10 000 characters)", 12, 1538}}) {
    for (int i = 0; i < brondel::kSlotCount; ++i)
      form.State().Macros[static_cast<std::size_t>(i)] = i < c.slots ? Taps(c.events) : "";
    std::vector<double> plain, saving;
    for (int i = 0; i < runs; ++i) {
      plain.push_back(TickMs(form, false));
      saving.push_back(TickMs(form, true));
    }
    report.Row(std::string("tick without a save, ms (") + c.name + ")", Summarize(plain));
    report.Row(std::string("tick that saves the macros, ms (") + c.name + ")",
               Summarize(saving));
  }
  if (!fake.dialogs.shown.empty()) {
    std::fprintf(stderr, "save: %s\n", fake.dialogs.shown[0].text.c_str());
    return 1;
  }
  // Relative to where the bench runs, so that the results name no one's
  // home or checkout.
  report.Note("files written to " +
              std::filesystem::path(form.MacrosPath()).lexically_relative(
                  std::filesystem::current_path()).string());
  return 0;
}

}  // namespace bench
