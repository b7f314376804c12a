#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/form_brondel.h"
#include "support/form_rig.h"
#include "macro/macros_file.h"
#include "support/key_chart.h"
#include "support/readable_keys.h"

namespace brondel {
namespace {

constexpr char kFolder[] = R"(C:\Users\player\AppData\Roaming\Brondel)";
constexpr char kMacros[] = R"(C:\Users\player\AppData\Roaming\Brondel\macros.txt)";
constexpr char kSettings[] = R"(C:\Users\player\AppData\Roaming\Brondel\settings.ini)";

using Files = std::map<std::string, std::string, std::less<>>;

bool AnyFileCall(const FakeRig& rig) {
  const auto& journal = rig.fake.system.journal;
  return std::any_of(journal.begin(), journal.end(), [](const std::string& call) {
    return call.rfind("file-", 0) == 0 || call == "config-folder";
  });
}

// A rig whose per-user files are `files` from the start.
struct Session {
  explicit Session(const Files& files, StartOptions options = {}) {
    rig.fake.userFiles.files = files;
    rig.form.SetStartOptions(std::move(options));
    rig.form.Form_Load();
  }
  // Shift+F5, A held 120 ms with Right tapped inside, F5: one recording
  // through the dispatcher, as the timer runs it.
  void RecordIntoF5() { Record(rig); }
  static void Record(FakeRig& rig) {
    const double t = static_cast<double>(rig.fake.clock.ElapsedMs());
    FakeKeyboard& keyboard = rig.fake.keyboard;
    keyboard.Hold(scan::Shift, t + 1, t + 30);
    keyboard.Hold(scan::F5, t + 1, t + 40);
    keyboard.Hold(scan::A, t + 100, t + 220);
    keyboard.Hold(scan::Right, t + 150, t + 160);
    keyboard.Hold(scan::F5, t + 300, t + 320);
    rig.RunUntil(static_cast<std::uint64_t>(t) + 400);
  }
  Files& FilesNow() { return rig.fake.userFiles.files; }
  FakeRig rig;
};

TEST(UserFilesTest, AFreshFolderStartsAsAProgramWithoutFiles) {
  Session run(Files{});
  FakeRig& rig = run.rig;
  for (const std::string& slot : rig.form.State().Macros) EXPECT_TRUE(slot.empty());
  EXPECT_EQ(rig.fake.view.slider, 300);
  EXPECT_EQ(rig.form.State().MinKeyTime, kDefaultMinKeyTime);
  EXPECT_TRUE(rig.fake.dialogs.shown.empty());
  EXPECT_TRUE(rig.fake.userFiles.errors.empty());
  EXPECT_TRUE(run.FilesNow().empty()) << "nothing written until something changes";
  EXPECT_EQ(rig.form.MacrosPath(), kMacros);
}

TEST(UserFilesTest, ARecordingIsWrittenAtomicallyAndPlaysTheSameAfterARestart) {
  Session first(Files{});
  first.rig.fake.system.journal.clear();
  first.RecordIntoF5();
  const std::string recorded = first.rig.Slot(vk::F5);
  ASSERT_FALSE(recorded.empty());
  const std::string tmp = std::string(kMacros) + ".tmp";
  // The file is looked at first: edited since, its edits would be kept.
  const std::vector<std::string> writes{
      "file-read " + std::string(kMacros), "file-mkdir " + std::string(kFolder), "file-resolve " + std::string(kMacros),
      "file-create " + tmp, "file-write " + tmp,
      "file-flush", "file-close", "file-rename " + tmp + " " + kMacros};
  std::vector<std::string> fileCalls;
  for (const std::string& call : first.rig.fake.system.journal)
    if (call.rfind("file-", 0) == 0) fileCalls.push_back(call);
  EXPECT_EQ(fileCalls, writes);
  EXPECT_NE(first.FilesNow().at(kMacros).find("\nF5: +A |"), std::string::npos);
  EXPECT_FALSE(first.FilesNow().contains(tmp));

  Session second(first.FilesNow());
  EXPECT_EQ(second.rig.Slot(vk::F5), recorded);
  // Played on both: the same keys at the same times.
  for (FakeRig* rig : {&first.rig, &second.rig}) {
    rig->fake.injector.events.clear();
    rig->fake.view.slider = 0;
    rig->form.PlayKeys(vk::F5);
  }
  ASSERT_FALSE(first.rig.fake.injector.events.empty());
  const auto relative = [](const std::vector<InjectedKey>& events) {
    std::vector<InjectedKey> out = events;
    for (InjectedKey& key : out) key.atMs -= events.front().atMs;
    return out;
  };
  EXPECT_EQ(relative(first.rig.fake.injector.events),
            relative(second.rig.fake.injector.events));
}

TEST(UserFilesTest, AnInterruptedWriteLeavesThePreviousFileWhole) {
  const std::string previous = "brondel-macros 1\nF1: +B\n";
  const std::string tmp = std::string(kMacros) + ".tmp";
  const std::string steps[] = {
      "file-create " + tmp,  // no file can be made (a read-only folder)
      "file-write",          // the disk fills halfway through the text
      "file-flush",          // the data never reaches the disk
      "file-close",
      "file-rename " + tmp + " " + kMacros,  // the last step fails
  };
  for (const std::string& step : steps) {
    Session run(Files{{kMacros, previous}});
    run.rig.fake.system.alwaysFail.push_back(step);
    run.RecordIntoF5();
    EXPECT_EQ(run.FilesNow().at(kMacros), previous) << step;
    EXPECT_FALSE(run.FilesNow().contains(tmp)) << step;
    ASSERT_EQ(run.rig.fake.userFiles.errors.size(), 1u) << step;
    EXPECT_EQ(run.rig.fake.userFiles.errors[0].rfind(
                  "brondel: Cannot save the macros to " + std::string(kMacros), 0),
              0u)
        << step;
    EXPECT_EQ(run.rig.fake.dialogs.shown.size(), 1u) << step;
    // Failing again: on standard error only, one box per run is enough.
    run.RecordIntoF5();
    EXPECT_EQ(run.rig.fake.userFiles.errors.size(), 2u) << step;
    EXPECT_EQ(run.rig.fake.dialogs.shown.size(), 1u) << step;
    EXPECT_EQ(run.FilesNow().at(kMacros), previous) << step;
  }
}

TEST(UserFilesTest, BadLinesAreReportedAndTheOthersLoad) {
  Session run(Files{{kMacros, "brondel-macros 1\nF1: +A |1x| -A\nF2: +S\n"}});
  EXPECT_TRUE(run.rig.Slot(112).empty());
  EXPECT_TRUE(IsMacro(run.rig.Slot(113), "+S"));
  const std::string message = std::string(kMacros) +
                              ", line 2: bad delay \"|1x|\" (want |N|, N from 0 to "
                              "2147483647 ticks); the line is skipped.";
  EXPECT_EQ(run.rig.fake.userFiles.errors,
            std::vector<std::string>{"brondel: " + message});
  ASSERT_EQ(run.rig.fake.dialogs.shown.size(), 1u);
  EXPECT_EQ(run.rig.fake.dialogs.shown[0].text, message);
  EXPECT_TRUE(run.FilesNow().contains(kMacros)) << "a file that reads stays in place";
}

// A path of any length is cut in its middle in the box, so that the box
// keeps to the screen; standard error has all of it, and the words around
// it are whole.
TEST(UserFilesTest, ALongPathIsCutInTheBoxAndWholeOnStandardError) {
  const std::string path = "/home/j\xC3\xA9r\xC3\xB4me/" + std::string(1300, 'd') +
                           "/macros.txt";
  StartOptions options;
  options.macrosFile = path;
  Session run(Files{{path, "brondel-macros 1\nF1: +A |1x| -A\n"}}, options);
  ASSERT_EQ(run.rig.fake.userFiles.errors.size(), 1u);
  EXPECT_EQ(run.rig.fake.userFiles.errors[0].rfind("brondel: " + path + ", line 2", 0), 0u);
  ASSERT_EQ(run.rig.fake.dialogs.shown.size(), 1u);
  const std::string& box = run.rig.fake.dialogs.shown[0].text;
  EXPECT_LT(box.size(), 300u);
  EXPECT_EQ(box.rfind("/home/j\xC3\xA9r\xC3\xB4me/ddd", 0), 0u) << box;
  EXPECT_NE(box.find("ddd\xE2\x80\xA6" "ddd"), std::string::npos) << box;
  EXPECT_NE(box.find("/macros.txt, line 2: bad delay \"|1x|\""), std::string::npos) << box;
  EXPECT_NE(box.find("the line is skipped."), std::string::npos) << box;
}

TEST(UserFilesTest, AFileThatIsNoMacrosFileIsKeptAsideUnderAFreeName) {
  const std::string bad = std::string(kMacros) + ".bad";
  struct Content {
    const char* what;
    std::string text;
  };
  const Content contents[] = {
      {"a wrong first line", "hello\nF5: +A\n"},
      {"an empty file", ""},
      {"UTF-16", std::string("\xFF\xFE" "b\0r\0o\0n\0", 10)},
  };
  // What was kept aside before: nothing, one file, two files.
  const std::vector<Files> before = {
      {},
      {{bad, "the full set\n"}},
      {{bad, "the full set\n"}, {bad + ".2", "an older one\n"}},
  };
  for (const Content& c : contents) {
    for (const Files& kept : before) {
      Files files = kept;
      files[kMacros] = c.text;
      Session run(files);
      const std::string label = std::string(c.what) + ", " + std::to_string(kept.size()) +
                                " kept before";
      const std::string aside = kept.empty() ? bad : bad + "." + std::to_string(kept.size() + 1);
      for (const std::string& slot : run.rig.form.State().Macros)
        EXPECT_TRUE(slot.empty()) << label;
      EXPECT_FALSE(run.FilesNow().contains(kMacros)) << label;
      EXPECT_EQ(run.FilesNow().at(aside), c.text) << label;
      for (const auto& [name, text] : kept)
        EXPECT_EQ(run.FilesNow().at(name), text) << label << ": never written over";
      ASSERT_EQ(run.rig.fake.dialogs.shown.size(), 1u) << label;
      EXPECT_EQ(run.rig.fake.dialogs.shown[0].text,
                std::string(kMacros) +
                    " cannot be read (its first line is not \"brondel-macros 1\"); it was "
                    "kept as " + aside + " and the macros start empty.")
          << label;
      // The next recording starts a new file; the kept ones stay.
      run.RecordIntoF5();
      EXPECT_NE(run.FilesNow().at(kMacros).find("\nF5: +A"), std::string::npos) << label;
      EXPECT_EQ(run.FilesNow().at(aside), c.text) << label;
    }
  }

  // Nor can it be moved: nothing is written over it in this run.
  FakeRig rig;
  rig.fake.userFiles.files = {{kMacros, "junk"}};
  for (int n = 1; n <= 1000; ++n) {
    std::string call = "file-keep-aside ";
    call += kMacros;
    call += ' ';
    call += kMacros;
    call += ".bad";
    if (n > 1) call += '.' + std::to_string(n);
    rig.fake.system.alwaysFail.push_back(call);
  }
  rig.form.Form_Load();
  EXPECT_FALSE(rig.form.KeepsMacros());
  ASSERT_EQ(rig.fake.dialogs.shown.size(), 1u);
  EXPECT_NE(rig.fake.dialogs.shown[0].text.find("nor kept aside"), std::string::npos);
}

TEST(UserFilesTest, AFileThatCannotBeReadForAnotherReasonIsLeftAloneAndNotWritten) {
  const std::string bad = std::string(kMacros) + ".bad";
  struct Case {
    const char* what;
    void (*set)(FakeUserFiles&);
    const char* reason;
  };
  const Case cases[] = {
      {"permission denied", [](FakeUserFiles& f) { f.unreadable.push_back(kMacros); },
       "Permission denied"},
      {"a folder by that name",
       [](FakeUserFiles& f) {
         f.files.erase(kMacros);
         f.others[kMacros] = PathKind::Folder;
       },
       "Is a directory"},
      {"a device by that name",
       [](FakeUserFiles& f) {
         f.files.erase(kMacros);
         f.others[kMacros] = PathKind::Other;
       },
       "not a regular file"},
      {"far larger than any macros file",
       [](FakeUserFiles& f) { f.files[kMacros] = std::string(kMacrosFileMaxBytes + 1, 'x'); },
       "larger than 2097152 bytes"},
  };
  for (const Case& c : cases) {
    FakeRig rig;
    rig.fake.userFiles.files = {{kMacros, "brondel-macros 1\nF5: +A\n"},
                                {bad, "kept before\n"}};
    c.set(rig.fake.userFiles);
    const Files before = rig.fake.userFiles.files;
    rig.form.Form_Load();
    EXPECT_FALSE(rig.form.KeepsMacros()) << c.what;
    ASSERT_EQ(rig.fake.dialogs.shown.size(), 1u) << c.what;
    EXPECT_EQ(rig.fake.dialogs.shown[0].text,
              std::string(kMacros) + " cannot be read (" + c.reason +
                  "); it is left as it is, the macros start empty, and no macro is "
                  "saved in this run.")
        << c.what;
    // A recording stays in memory: the file was never read, so it is
    // never written over.
    Session::Record(rig);
    EXPECT_FALSE(rig.form.State().Macros[4].empty()) << c.what;
    EXPECT_EQ(rig.fake.userFiles.files, before) << c.what;
  }
}

// A file that could not be read at the start and reads after the user
// mended it: the reload read it, so nothing is written over unread, and the
// recordings that follow are kept again. In a folder this run cannot write
// in, or with "Keep macros" off, a reload still saves nothing.
TEST(UserFilesTest, AReloadThatReadsTheFileKeepsTheMacrosAgain) {
  const std::string bad = std::string(kMacros) + ".bad";
  FakeRig rig;
  rig.fake.userFiles.files = {{kMacros, "brondel-macros 1\nF3: +W |500| -W\n"}};
  rig.fake.userFiles.unreadable.push_back(kMacros);
  rig.form.Form_Load();
  ASSERT_FALSE(rig.form.KeepsMacros());
  rig.fake.userFiles.unreadable.clear();  // the user gave the file back its permissions
  rig.form.ContextMenu_Click(kMenuReloadMacros);
  EXPECT_TRUE(IsMacro(rig.Slot(114), "+W |500| -W"));
  EXPECT_TRUE(rig.form.KeepsMacros());
  Session::Record(rig);
  const ParsedMacrosFile saved = ParseMacrosFile(rig.fake.userFiles.files.at(kMacros));
  EXPECT_TRUE(IsMacro(saved.macros[2], "+W |500| -W"));
  EXPECT_EQ(saved.macros[4], rig.Slot(vk::F5))
      << "the recording after the reload is in the file, beside what it read";
  ASSERT_EQ(rig.fake.dialogs.shown.size(), 2u);
  EXPECT_EQ(rig.fake.dialogs.shown[1].text,
            std::string(kMacros) + " was read; the macros are saved to it again.");

  // With "Keep macros between runs" off the reload only reads.
  FakeRig off;
  off.fake.userFiles.files = {{kSettings, "KeepMacros=0\n"},
                              {kMacros, "brondel-macros 1\nF3: +W |500| -W\n"}};
  off.form.Form_Load();
  off.form.ContextMenu_Click(kMenuReloadMacros);
  EXPECT_TRUE(IsMacro(off.Slot(114), "+W |500| -W"));
  EXPECT_FALSE(off.form.KeepsMacros());

  // ...and a file that does not read is left where it is, not kept aside.
  off.fake.userFiles.files[kMacros] = "not a macros file\n";
  off.form.ContextMenu_Click(kMenuReloadMacros);
  EXPECT_EQ(off.fake.userFiles.files.at(kMacros), "not a macros file\n");
  EXPECT_FALSE(off.fake.userFiles.files.contains(bad));
  EXPECT_TRUE(IsMacro(off.Slot(114), "+W |500| -W")) << "the slots stay as they are";
}

TEST(UserFilesTest, AFolderThatCannotBeWrittenIsStillRead) {
  // A read-only folder, or one on a read-only disk: no lock can be made in
  // it, but what it holds is the user's and loads.
  const std::string macros = "brondel-macros 1\n# mine\nF2: +S |10| -S\n";
  const std::string settings = "MinKeyTime=17\nAdjustTiming=900\n";
  FakeRig rig;
  rig.fake.userFiles.files = {{kMacros, macros}, {kSettings, settings}};
  rig.fake.userFiles.others[kFolder] = PathKind::Folder;
  rig.fake.system.alwaysFail.push_back(std::string("file-lock ") + kFolder);
  ASSERT_TRUE(rig.form.Form_Load());
  EXPECT_TRUE(IsMacro(rig.Slot(113), "+S |10| -S"));
  EXPECT_EQ(rig.form.State().MinKeyTime, 17);
  EXPECT_EQ(rig.fake.view.slider, 900);
  ASSERT_EQ(rig.fake.dialogs.shown.size(), 1u);
  EXPECT_EQ(rig.fake.dialogs.shown[0].text,
            std::string(kFolder) + " cannot be written (file-lock " + kFolder +
                " failed); the settings and macros in it are read, but nothing is saved in "
                "this run.");
  // It plays, a recording lasts the run, and nothing is written nor said again.
  Session::Record(rig);
  EXPECT_FALSE(rig.form.State().Macros[4].empty());
  rig.form.ContextMenu_Click(kMenuMinKeyTimeBase + 50);
  EXPECT_EQ(rig.form.State().MinKeyTime, 50);
  rig.fake.view.slider = 100;
  rig.form.Form_Unload();
  EXPECT_EQ(rig.fake.userFiles.files, (Files{{kMacros, macros}, {kSettings, settings}}));
  EXPECT_EQ(rig.fake.dialogs.shown.size(), 1u);
  EXPECT_EQ(rig.fake.userFiles.errors.size(), 1u);

  // A file there that is no macros file is left where it is: nothing will
  // be saved over it.
  FakeRig other;
  other.fake.userFiles.files = {{kMacros, "not macros\n"}};
  other.fake.userFiles.others[kFolder] = PathKind::Folder;
  other.fake.system.alwaysFail.push_back(std::string("file-lock ") + kFolder);
  other.form.Form_Load();
  EXPECT_EQ(other.fake.userFiles.files, (Files{{kMacros, "not macros\n"}}));
  ASSERT_EQ(other.fake.dialogs.shown.size(), 1u);
  EXPECT_NE(other.fake.dialogs.shown[0].text.find(
                std::string(kMacros) + " cannot be read (its first line is not \"brondel-macros "
                                       "1\"); it is left as it is and the macros start empty."),
            std::string::npos)
      << other.fake.dialogs.shown[0].text;
}

TEST(UserFilesTest, ManyBadLinesAreCountedNotEachSaid) {
  std::string text = "brondel-macros 1\n";
  for (int i = 0; i < 1000; ++i) text += "F1: +A |1x| -A\n";
  text += "F2: +S\n";
  Session run(Files{{kMacros, text}});
  EXPECT_TRUE(IsMacro(run.rig.Slot(113), "+S"));
  const std::vector<std::string>& errors = run.rig.fake.userFiles.errors;
  ASSERT_EQ(errors.size(), 6u);
  EXPECT_EQ(errors[5], "brondel: " + std::string(kMacros) + ": 995 more lines skipped as well.");
  ASSERT_EQ(run.rig.fake.dialogs.shown.size(), 1u);
  EXPECT_EQ(std::count(run.rig.fake.dialogs.shown[0].text.begin(),
                       run.rig.fake.dialogs.shown[0].text.end(), '\n'),
            5);
}

TEST(UserFilesTest, ControlCharactersFromAFileAreShownEscaped) {
  Session run(Files{{kMacros, "brondel-macros 1\nF1: +\x1b]0;owned\x07 \x9b" "2J\n"}});
  ASSERT_EQ(run.rig.fake.userFiles.errors.size(), 1u);
  EXPECT_EQ(run.rig.fake.userFiles.errors[0],
            "brondel: " + std::string(kMacros) +
                ", line 2: unknown key \"\\x1B]0;owned\\x07\"; the line is skipped.");
  EXPECT_EQ(Printable("a\tb\x01 \xC2\x9B \xC3\xA9 \xFF \xE2\x82\xAC"),
            "a\\tb\\x01 \\xC2\\x9B \xC3\xA9 \\xFF \xE2\x82\xAC");
}

TEST(UserFilesTest, CharactersThatReorderALineAreShownEscaped) {
  struct Row {
    const char* text;
    const char* shown;
  };
  const Row rows[] = {
      // The bidirectional formatting characters, first and last of each run.
      {"\xE2\x80\xAA \xE2\x80\xAE", "\\xE2\\x80\\xAA \\xE2\\x80\\xAE"},  // U+202A, U+202E
      {"\xE2\x81\xA6 \xE2\x81\xA9", "\\xE2\\x81\\xA6 \\xE2\\x81\\xA9"},  // U+2066, U+2069
      {"\xE2\x80\x8E \xE2\x80\x8F \xD8\x9C", "\\xE2\\x80\\x8E \\xE2\\x80\\x8F \\xD8\\x9C"},
      // Their neighbours are text, shown as they are.
      {"\xE2\x80\x8D \xE2\x80\xAF \xE2\x81\xA5 \xE2\x81\xAA \xD8\x9B",
       "\xE2\x80\x8D \xE2\x80\xAF \xE2\x81\xA5 \xE2\x81\xAA \xD8\x9B"},
  };
  for (const Row& row : rows) EXPECT_EQ(Printable(row.text), row.shown) << row.shown;

  // A file name that would show "macros.txt" for "txt.sorcam", and a line
  // that turns its end around: both said escaped, on standard error and in
  // the box.
  const std::string mine = "C:\\Games\\\xE2\x80\xAEtxt.sorcam";
  Session run(Files{{mine, "brondel-macros 1\nF1: +\xE2\x81\xA7" "A |10| -A\n"}},
              StartOptions{std::nullopt, mine, false});
  const std::string shown = "C:\\Games\\\\xE2\\x80\\xAEtxt.sorcam";
  ASSERT_EQ(run.rig.fake.userFiles.errors.size(), 1u);
  EXPECT_EQ(run.rig.fake.userFiles.errors[0].find("\xE2\x80\xAE"), std::string::npos);
  EXPECT_EQ(run.rig.fake.userFiles.errors[0].find("\xE2\x81\xA7"), std::string::npos);
  EXPECT_EQ(run.rig.fake.userFiles.errors[0],
            "brondel: " + shown + ", line 2: unknown key \"\\xE2\\x81\\xA7A\"; the line is skipped.");
  ASSERT_EQ(run.rig.fake.dialogs.shown.size(), 1u);
  EXPECT_EQ(run.rig.fake.dialogs.shown[0].text.find("\xE2\x80\xAE"), std::string::npos);
}

TEST(UserFilesTest, ALineThatDoesNotReadStaysUntilItsKeyIsRecorded) {
  const std::string file =
      "brondel-macros 1\n# my notes\nF5: +A |1x| -A\nF13: +A\nF2: +S |10| -S\n";
  Session run(Files{{kMacros, file}});
  // Another key recorded: every line stays where it was.
  run.rig.form.State().CurrentKey = 114;
  run.rig.Slot(114) = MacroOf("+D");
  run.rig.form.State().RecordingsEnded++;
  run.rig.form.Timer1_Timer();
  EXPECT_EQ(run.FilesNow().at(kMacros),
            "brondel-macros 1\n# my notes\nF5: +A |1x| -A\nF13: +A\nF2: +S |10| -S\nF3: +D\n");
  // F5 recorded anew: its new recording wins over the line that did not read.
  run.RecordIntoF5();
  const std::string saved = run.FilesNow().at(kMacros);
  EXPECT_EQ(saved.rfind("brondel-macros 1\n# my notes\nF13: +A\nF2: +S |10| -S\nF3: +D\nF5: +A |",
                        0),
            0u)
      << saved;
  // Cleared: the slots' lines go, the notes and the line of no key stay.
  run.rig.form.ContextMenu_Click(kMenuClearMacros);
  EXPECT_EQ(run.FilesNow().at(kMacros), "brondel-macros 1\n# my notes\nF13: +A\n");
}

TEST(UserFilesTest, SettingsKeepTheUsersCommentsAndUnknownNames) {
  const std::string settings =
      "; tuned for the arcade cabinet\n[Brondel]\nMinKeyTime=17\nTheme=dark\n"
      "AdjustTiming=oops\n[Other]\nX=1\n";
  Session run(Files{{kSettings, settings}});
  run.rig.form.ContextMenu_Click(kMenuMinKeyTimeBase + 50);
  EXPECT_EQ(run.FilesNow().at(kSettings),
            "; tuned for the arcade cabinet\n[Brondel]\nMinKeyTime=50\nTheme=dark\n"
            "AdjustTiming=300\nKeepMacros=1\n[Other]\nX=1\n");
  // What it wrote reads back the same.
  std::vector<ConfigProblem> problems;
  EXPECT_EQ(ParseSettings(run.FilesNow().at(kSettings), problems), (Settings{50, true, 300}));
  EXPECT_TRUE(problems.empty());
}

TEST(UserFilesTest, OnlyBrondelsOwnSectionIsReadAndSet) {
  // The settings saved in every row: each differs from the default.
  const Settings saved{50, false, 900};
  struct Row {
    const char* note;
    const char* text;
    Settings read;
    const char* written;
  };
  const Row rows[] = {
      {"no section: all ours", "MinKeyTime=17\n", {17, true, 300},
       "MinKeyTime=50\nKeepMacros=0\nAdjustTiming=900\n"},
      {"another program's section is neither read nor set",
       "[Brondel]\nMinKeyTime=17\n\n# the emulator's\n[Emulator]\nMinKeyTime=100\n"
       "AdjustTiming=5\nKeepMacros=0\n",
       {17, true, 300},
       "[Brondel]\nMinKeyTime=50\nKeepMacros=0\nAdjustTiming=900\n\n# the emulator's\n"
       "[Emulator]\nMinKeyTime=100\nAdjustTiming=5\nKeepMacros=0\n"},
      {"ours again after another, in any case, names before any section too",
       "AdjustTiming=700\n[Other]\nMinKeyTime=100\n[ brondel ]\nMinKeyTime=20\n[Last]\nX=1\n",
       {20, true, 700},
       "AdjustTiming=900\n[Other]\nMinKeyTime=100\n[ brondel ]\nMinKeyTime=50\n"
       "KeepMacros=0\n[Last]\nX=1\n"},
      {"only other sections: ours is added at the end",
       "; shared\n[Emulator]\nMinKeyTime=100\nAdjustTiming=bad\n",
       {kDefaultMinKeyTime, true, 300},
       "; shared\n[Emulator]\nMinKeyTime=100\nAdjustTiming=bad\n[Brondel]\nMinKeyTime=50\n"
       "KeepMacros=0\nAdjustTiming=900\n"},
      {"a name that only looks like ours", "[Brondel2]\nMinKeyTime=100\n",
       {kDefaultMinKeyTime, true, 300},
       "[Brondel2]\nMinKeyTime=100\n[Brondel]\nMinKeyTime=50\nKeepMacros=0\n"
       "AdjustTiming=900\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.note);
    std::vector<ConfigProblem> problems;
    EXPECT_EQ(ParseSettings(row.text, problems), row.read);
    EXPECT_TRUE(problems.empty()) << "another program's values are not Brondel's to judge";
    const std::string text = FormatSettings(saved, row.text);
    EXPECT_EQ(text, row.written);
    EXPECT_EQ(ParseSettings(text, problems), saved) << "and it reads back";
  }
  // Through the window: a choice in the menu leaves the other section alone.
  Session run(Files{{kSettings, "[Brondel]\nMinKeyTime=17\n[Emulator]\nMinKeyTime=100\n"}});
  EXPECT_EQ(run.rig.form.State().MinKeyTime, 17);
  run.rig.form.ContextMenu_Click(kMenuMinKeyTimeBase + 34);
  EXPECT_EQ(run.FilesNow().at(kSettings),
            "[Brondel]\nMinKeyTime=34\nKeepMacros=1\nAdjustTiming=300\n[Emulator]\n"
            "MinKeyTime=100\n");
}

// RecordKeys chooses the keys a recording holds; a bad value is refused with
// its line and the default keys are used. A save writes the line back in
// Brondel's spelling, a bad value as the default it stood for.
TEST(UserFilesTest, RecordKeysSetsTheRecordedKeys) {
  const std::string refused =
      std::string("brondel: ") + kSettings + ", line 2: bad value for RecordKeys: ";
  struct Case {
    const char* settings;
    const char* slot;     // Shift+F5, Z, Space, A, F5
    std::string message;  // on standard error, empty for none
    const char* saved;    // the line after a save
  };
  const Case cases[] = {
      {"", "+A |10| -A", "", ""},
      {"[Brondel]\nRecordKeys=default\n", "+A |10| -A", "", "RecordKeys=default"},
      {"[Brondel]\nRecordKeys=all\n", "+Z |10| -Z |10| +Space |10| -Space |10| +A |10| -A", "",
       "RecordKeys=all"},
      {"[Brondel]\nRecordKeys = space, Z\n", "+Z |10| -Z |10| +Space |10| -Space", "",
       "RecordKeys=Z Space"},
      {"[Brondel]\nRecordKeys=Z Spce\n", "+A |10| -A",
       refused + "unknown key \"Spce\" (want default, all, or key names such as Z X Space); "
                 "the default is used.",
       "RecordKeys=default"},
      {"[Brondel]\nRecordKeys=Z F3\n", "+A |10| -A",
       refused + "F3 is one of Brondel's own keys (F1..F12, LeftShift, RightShift) and cannot "
                 "be recorded; the default is used.",
       "RecordKeys=default"},
      {"[Brondel]\nRecordKeys=\n", "+A |10| -A",
       refused + "no keys (want default, all, or key names such as Z X Space); the default "
                 "is used.",
       "RecordKeys=default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    Session run(c.settings[0] != 0 ? Files{{kSettings, c.settings}} : Files{});
    FakeRig& rig = run.rig;
    const std::vector<std::string> none;
    EXPECT_EQ(rig.fake.userFiles.errors,
              c.message.empty() ? none : std::vector<std::string>{c.message});
    FakeKeyboard& keyboard = rig.fake.keyboard;
    keyboard.Hold(scan::Shift, 1, 30);
    keyboard.Hold(scan::F5, 1, 40);
    keyboard.Hold(scan::Z, 100, 110);
    keyboard.Hold(scan::Space, 120, 130);
    keyboard.Hold(scan::A, 140, 150);
    keyboard.Hold(scan::F5, 300, 320);
    rig.RunUntil(400);
    EXPECT_TRUE(IsMacro(rig.Slot(116), c.slot));
    // The file names the keys; read at the next start, the same slot.
    Session next(run.FilesNow());
    EXPECT_EQ(next.rig.Slot(116), rig.Slot(116));
    // A save of the settings: the line where it stood, none where none was.
    rig.form.ContextMenu_Click(kMenuMinKeyTimeBase + 50);
    const std::string saved = run.FilesNow().at(kSettings);
    if (c.saved[0] != 0)
      EXPECT_EQ(saved.rfind("[Brondel]\n" + std::string(c.saved) + "\n", 0), 0u) << saved;
    else
      EXPECT_EQ(saved.find("RecordKeys"), std::string::npos) << saved;
  }
}

TEST(UserFilesTest, SettingsThatCannotBeReadAreNeverWrittenOver) {
  FakeRig rig;
  rig.fake.userFiles.files = {{kSettings, "MinKeyTime=17\n"}};
  rig.fake.userFiles.unreadable.push_back(kSettings);
  rig.form.Form_Load();
  rig.form.ContextMenu_Click(kMenuMinKeyTimeBase + 50);
  rig.fake.view.slider = 900;
  rig.form.Form_Unload();
  EXPECT_EQ(rig.fake.userFiles.files.at(kSettings), "MinKeyTime=17\n");
  ASSERT_EQ(rig.fake.dialogs.shown.size(), 1u);
  EXPECT_EQ(rig.fake.dialogs.shown[0].text,
            std::string(kSettings) +
                " cannot be read (Permission denied); it is left as it is, the defaults are "
                "used and no setting is saved in this run.");
}

TEST(UserFilesTest, ALinkedMacrosFileIsWrittenThroughTheLink) {
  const std::string target = R"(D:\Sync\macros.txt)";
  FakeRig rig;
  rig.fake.userFiles.files = {{target, "brondel-macros 1\nF2: +S\n"}};
  rig.fake.userFiles.links = {{kMacros, target}};
  rig.form.Form_Load();
  EXPECT_TRUE(IsMacro(rig.Slot(113), "+S"));
  Session::Record(rig);
  EXPECT_TRUE(rig.fake.userFiles.links.contains(kMacros)) << "the link stays";
  EXPECT_FALSE(rig.fake.userFiles.files.contains(kMacros));
  EXPECT_NE(rig.fake.userFiles.files.at(target).find("F2: +S\nF5: +A"), std::string::npos);
  EXPECT_FALSE(rig.fake.userFiles.files.contains(target + ".tmp"));
}

TEST(UserFilesTest, OneProgramWritesInAFolder) {
  const std::string tmp = std::string(kMacros) + ".tmp";
  // A copy started with other runtime folders finds the folder held.
  FakeRig second;
  second.fake.userFiles.otherProgramHoldsLock = true;
  second.fake.userFiles.files = {{tmp, "the other copy's save"}};
  EXPECT_FALSE(second.form.Form_Load());
  EXPECT_EQ(second.fake.userFiles.errors,
            std::vector<std::string>{"brondel: another Brondel keeps its files in " +
                                     std::string(kFolder) + "; this one ends."});
  EXPECT_EQ(second.fake.userFiles.files.at(tmp), "the other copy's save") << "not its own";

  // The one that holds it removes what a crash left halfway.
  Session first(Files{{tmp, "half a fil"}, {kMacros, "brondel-macros 1\nF1: +B\n"}});
  EXPECT_EQ(first.rig.fake.userFiles.lockedFolders, std::vector<std::string>{kFolder});
  EXPECT_FALSE(first.FilesNow().contains(tmp));

  // A name in the way of the temporary file (a link planted there) is not
  // written through, nor removed: the save fails and says so.
  first.rig.fake.userFiles.links[tmp] = R"(C:\Windows\victim)";
  first.RecordIntoF5();
  EXPECT_FALSE(first.FilesNow().contains(R"(C:\Windows\victim)"));
  EXPECT_TRUE(first.rig.fake.userFiles.links.contains(tmp));
  EXPECT_EQ(first.FilesNow().at(kMacros), "brondel-macros 1\nF1: +B\n");
  ASSERT_EQ(first.rig.fake.userFiles.errors.size(), 1u);
  EXPECT_EQ(first.rig.fake.userFiles.errors[0].rfind("brondel: Cannot save the macros", 0), 0u);
}

TEST(UserFilesTest, OpenNeverWritesOverAFileItCannotRead) {
  const std::string text = "brondel-macros 1\nF1: +B\n";
  Session run(Files{{kMacros, text}});
  run.rig.fake.userFiles.unreadable.push_back(kMacros);
  run.rig.form.ContextMenu_Click(kMenuOpenMacros);
  EXPECT_EQ(run.FilesNow().at(kMacros), text);
  EXPECT_EQ(run.rig.fake.urls.openedFiles, std::vector<std::string>{kMacros});
  ASSERT_EQ(run.rig.fake.userFiles.errors.size(), 1u);
  EXPECT_EQ(run.rig.fake.userFiles.errors[0],
            "brondel: Brondel cannot read " + std::string(kMacros) +
                " (Permission denied); it is left as it is.");
}

TEST(UserFilesTest, AFailedFirstSaveDoesNotSpeakOfAFormerFile) {
  Session run(Files{});
  run.rig.fake.system.alwaysFail.push_back("file-create " + std::string(kMacros) + ".tmp");
  run.RecordIntoF5();
  ASSERT_EQ(run.rig.fake.userFiles.errors.size(), 1u);
  EXPECT_EQ(run.rig.fake.userFiles.errors[0],
            "brondel: Cannot save the macros to " + std::string(kMacros) + ": file-create " +
                kMacros + ".tmp failed.");
}

// A save that failed is tried once more as the window goes: the trouble
// may have passed (a disk freed, a file let go), and the recordings would
// otherwise end with the run. Said on standard error, never in a box.
TEST(UserFilesTest, ASaveThatFailedIsTriedAgainAsTheWindowGoes) {
  const std::string temporary = std::string(kMacros) + ".tmp";
  for (const bool passed : {true, false}) {
    SCOPED_TRACE(passed ? "the trouble passed" : "the trouble stays");
    Session run(Files{{kMacros, "brondel-macros 1\nF1: +B\n"}});
    run.rig.fake.system.alwaysFail.push_back("file-create " + temporary);
    run.RecordIntoF5();
    ASSERT_EQ(run.FilesNow().at(kMacros), "brondel-macros 1\nF1: +B\n");
    const std::size_t boxes = run.rig.fake.dialogs.shown.size();
    const std::size_t errors = run.rig.fake.userFiles.errors.size();
    if (passed) run.rig.fake.system.alwaysFail.clear();
    run.rig.form.Form_Unload();
    const ParsedMacrosFile saved = ParseMacrosFile(run.FilesNow().at(kMacros));
    EXPECT_EQ(saved.macros[4] == run.rig.Slot(vk::F5), passed);
    EXPECT_TRUE(IsMacro(saved.macros[0], "+B"));
    EXPECT_EQ(run.rig.fake.dialogs.shown.size(), boxes) << "no box as the window goes";
    ASSERT_EQ(run.rig.fake.userFiles.errors.size(), errors + 1);
    const std::string said = run.rig.fake.userFiles.errors.back();
    EXPECT_NE(said.find(passed ? "were saved to" : "Cannot save the macros"), std::string::npos)
        << said;
  }

  // Saved the first time: nothing more as the window goes.
  Session fine(Files{});
  fine.RecordIntoF5();
  const std::size_t errors = fine.rig.fake.userFiles.errors.size();
  fine.rig.form.Form_Unload();
  EXPECT_EQ(fine.rig.fake.userFiles.errors.size(), errors);
}

TEST(UserFilesTest, OnlyTheLockedFolderHasItsTemporaryFilesRemoved) {
  // A --macros file elsewhere: a file named like its temporary one is the
  // user's, and a save says what is in its way.
  const std::string mine = R"(D:\games\my.txt)";
  Session other(Files{{mine, "brondel-macros 1\nF1: +B\n"}, {mine + ".tmp", "the user's"}},
                StartOptions{std::nullopt, mine, false});
  EXPECT_EQ(other.FilesNow().at(mine + ".tmp"), "the user's");
  other.RecordIntoF5();
  EXPECT_EQ(other.FilesNow().at(mine + ".tmp"), "the user's");
  EXPECT_EQ(other.FilesNow().at(mine), "brondel-macros 1\nF1: +B\n");
  ASSERT_EQ(other.rig.fake.userFiles.errors.size(), 1u);
  EXPECT_NE(other.rig.fake.userFiles.errors[0].find(
                mine + ".tmp: File exists (left by a save that did not finish? Remove it if "
                       "no other program is writing " + mine + ")"),
            std::string::npos)
      << other.rig.fake.userFiles.errors[0];

  // The default macros.txt linked out of the folder: the same beside its
  // target. settings.ini's temporary file in the folder goes.
  const std::string target = R"(D:\Sync\macros.txt)";
  FakeRig linked;
  linked.fake.userFiles.files = {{target, "brondel-macros 1\n"},
                                 {target + ".tmp", "someone's"},
                                 {std::string(kSettings) + ".tmp", "half"}};
  linked.fake.userFiles.links = {{kMacros, target}};
  linked.form.Form_Load();
  EXPECT_EQ(linked.fake.userFiles.files.at(target + ".tmp"), "someone's");
  EXPECT_FALSE(linked.fake.userFiles.files.contains(std::string(kSettings) + ".tmp"));
}

TEST(UserFilesTest, ASaveNeverWritesMoreThanAStartReads) {
  std::string full = "brondel-macros 1\n";
  full += std::string(kMacrosFileMaxBytes - full.size() - 1, '#') + "\n";
  ASSERT_EQ(full.size(), kMacrosFileMaxBytes);
  Session run(Files{{kMacros, full}});
  ASSERT_TRUE(run.rig.form.KeepsMacros());
  run.RecordIntoF5();
  EXPECT_EQ(run.FilesNow().at(kMacros), full) << "left as it was";
  EXPECT_FALSE(run.rig.Slot(vk::F5).empty()) << "the recording stays in memory";
  ASSERT_EQ(run.rig.fake.userFiles.errors.size(), 1u);
  EXPECT_EQ(run.rig.fake.userFiles.errors[0],
            "brondel: Cannot save the macros to " + std::string(kMacros) +
                ": the file would hold more than 2097152 bytes, more than Brondel reads. It "
                "keeps what it holds; the new macros last until Brondel ends.");
  Session next(run.FilesNow());
  EXPECT_TRUE(next.rig.fake.userFiles.errors.empty()) << "the next start reads it";
}

TEST(UserFilesTest, SettingsWithAByteOrderMarkKeepTheirFirstLineAndTheMark) {
  const std::string bom = "\xEF\xBB\xBF";
  Session run(Files{{kSettings, bom + "MinKeyTime=17\nAdjustTiming=900\n"}});
  EXPECT_EQ(run.rig.form.State().MinKeyTime, 17);
  EXPECT_TRUE(run.rig.fake.dialogs.shown.empty());
  run.rig.form.ContextMenu_Click(kMenuMinKeyTimeBase + 50);
  EXPECT_EQ(run.FilesNow().at(kSettings), bom + "MinKeyTime=50\nAdjustTiming=900\nKeepMacros=1\n");
}

TEST(UserFilesTest, EditsMadeToTheFilesWhileBrondelRunsAreKept) {
  // Edited between the start and the save: a comment added, F1 changed,
  // F2 removed. The recording replaces F5 only.
  Session run(Files{{kMacros, "brondel-macros 1\nF1: +B\nF2: +S\n"}});
  run.FilesNow()[kMacros] = "brondel-macros 1\n# mine\nF1: +D\n";
  run.RecordIntoF5();
  const std::string saved = run.FilesNow().at(kMacros);
  EXPECT_EQ(saved.rfind("brondel-macros 1\n# mine\nF1: +D\nF5: +A |", 0), 0u) << saved;
  EXPECT_EQ(saved.find("F2:"), std::string::npos) << saved;
  const std::string said = std::string(kMacros) +
                           " was changed outside Brondel: its edits were kept, and only the "
                           "slots changed in this run were written.";
  EXPECT_EQ(run.rig.fake.view.texts["Label7"], said);
  EXPECT_EQ(run.rig.fake.userFiles.errors, std::vector<std::string>{"brondel: " + said});
  // The next save starts from what it wrote: the file's F1 stays.
  run.rig.form.ContextMenu_Click(kMenuOpenMacros);
  run.RecordIntoF5();
  EXPECT_NE(run.FilesNow().at(kMacros).find("F1: +D\n"), std::string::npos);
  EXPECT_EQ(run.rig.fake.userFiles.errors.size(), 1u) << "said once";

  // Broken by the edit: kept aside, as at a start, and said.
  Session broken(Files{{kMacros, "brondel-macros 1\nF1: +B\n"}});
  broken.FilesNow()[kMacros] = "half an edit";
  broken.RecordIntoF5();
  EXPECT_EQ(broken.FilesNow().at(std::string(kMacros) + ".bad"), "half an edit");
  EXPECT_EQ(broken.FilesNow().at(kMacros).rfind("brondel-macros 1\n", 0), 0u);
  EXPECT_NE(broken.FilesNow().at(kMacros).find("F1: +B\n"), std::string::npos);
  EXPECT_NE(broken.rig.fake.view.texts["Label7"].find("kept as " + std::string(kMacros) + ".bad"),
            std::string::npos);

  // Unreadable now: not written over.
  Session locked(Files{{kMacros, "brondel-macros 1\nF1: +B\n"}});
  locked.rig.fake.userFiles.unreadable.push_back(kMacros);
  locked.RecordIntoF5();
  EXPECT_EQ(locked.FilesNow().at(kMacros), "brondel-macros 1\nF1: +B\n");
  ASSERT_EQ(locked.rig.fake.userFiles.errors.size(), 1u);
  EXPECT_NE(locked.rig.fake.userFiles.errors[0].find("cannot be read now"), std::string::npos);

  // settings.ini: the file's text and values stay, the changed value is set.
  Session settings(Files{{kSettings, "MinKeyTime=17\n"}});
  settings.FilesNow()[kSettings] = "# cabinet\nMinKeyTime=17\nAdjustTiming=900\nTheme=dark\n";
  settings.rig.form.ContextMenu_Click(kMenuMinKeyTimeBase + 50);
  EXPECT_EQ(settings.FilesNow().at(kSettings),
            "# cabinet\nMinKeyTime=50\nAdjustTiming=900\nTheme=dark\nKeepMacros=1\n");
  EXPECT_EQ(settings.rig.fake.view.texts["Label7"],
            std::string(kSettings) + " was changed outside Brondel: its edits were kept.");
}

TEST(UserFilesTest, ALinkToNothingAtTheKeptAsideNameIsPassedOver) {
  const std::string bad = std::string(kMacros) + ".bad";
  FakeRig rig;
  rig.fake.userFiles.files = {{kMacros, "junk"}};
  rig.fake.userFiles.links = {{bad, R"(C:\nowhere)"}};
  rig.form.Form_Load();
  EXPECT_TRUE(rig.form.KeepsMacros());
  EXPECT_EQ(rig.fake.userFiles.files.at(bad + ".2"), "junk");
  EXPECT_EQ(rig.fake.userFiles.links.at(bad), R"(C:\nowhere)");
}

TEST(UserFilesTest, APlaybackThatEndsOnAnErrorSaysSo) {
  Session run(Files{});
  // A delay that the reader now refuses, set as an older reader let it in.
  run.rig.Slot(115) = MacroOf("+S |4294967295| -S");
  const double t = static_cast<double>(run.rig.fake.clock.ElapsedMs());
  run.rig.fake.keyboard.Hold(scan::F4, t + 1, t + 30);
  run.rig.RunUntil(static_cast<std::uint64_t>(t) + 100);
  EXPECT_TRUE(run.rig.fake.injector.KeysDown().empty());
  const std::string line = "The playback of F4 stopped: delay too long.";
  EXPECT_EQ(run.rig.fake.userFiles.errors, std::vector<std::string>{"brondel: " + line});
  EXPECT_EQ(run.rig.fake.view.texts["Label7"], line);
}

TEST(UserFilesTest, WhatTheMacrosOptionMayName) {
  FakePlatform fake;
  FakeUserFiles& files = fake.userFiles;
  files.others = {{"C:\\", PathKind::Folder},
                  {"C:\\Games", PathKind::Folder},
                  {"C:\\Games\\saves", PathKind::Folder},
                  {"\\\\.\\COM1", PathKind::Other}};
  files.files = {{"C:\\Games\\m.txt", "brondel-macros 1\n"}};
  files.links = {{"C:\\Games\\link.txt", "C:\\Games\\saves"}};
  struct Row {
    const char* path;
    std::optional<std::string> refusal;
  };
  const Row rows[] = {
      {"C:\\Games\\m.txt", std::nullopt},            // an existing file
      {"C:\\Games\\new.txt", std::nullopt},          // a new one in a folder
      {"C:\\new.txt", std::nullopt},                 // in the drive's root
      {"C:\\Games\\saves", "--macros \"C:\\Games\\saves\" is a folder; it needs a file"},
      {"C:\\Games\\link.txt", "--macros \"C:\\Games\\link.txt\" is a folder; it needs a file"},
      {"\\\\.\\COM1",
       "--macros \"\\\\.\\COM1\" is not a regular file (a device, a pipe or a socket)"},
      {"C:\\Nowhere\\m.txt", "--macros \"C:\\Nowhere\\m.txt\": its folder does not exist"},
      {"C:\\Games\\m\x1b[2J.txt", std::nullopt},     // shown escaped when refused
  };
  for (const Row& row : rows)
    EXPECT_EQ(RefuseMacrosFile(files, row.path, "\\/"), row.refusal) << row.path;
  fake.system.alwaysFail.push_back("file-kind C:\\Locked\\m.txt");
  EXPECT_EQ(RefuseMacrosFile(files, "C:\\Nowhere\\m\x1b.txt", "\\/"),
            "--macros \"C:\\Nowhere\\m\\x1B.txt\": its folder does not exist")
      << "shown escaped";
  EXPECT_EQ(RefuseMacrosFile(files, "C:\\Locked\\m.txt", "\\/"),
            "--macros \"C:\\Locked\\m.txt\" cannot be used (file-kind C:\\Locked\\m.txt failed)");
}

TEST(UserFilesTest, NoSaveReadsAndWritesNothing) {
  Session run(Files{{kMacros, "brondel-macros 1\nF5: +A\n"},
           {kSettings, "AdjustTiming=1000\nMinKeyTime=17\n"}},
          StartOptions{std::nullopt, std::nullopt, true});
  run.RecordIntoF5();
  run.rig.form.ContextMenu_Click(kMenuMinKeyTimeBase + 100);
  run.rig.form.Form_Unload();
  EXPECT_FALSE(AnyFileCall(run.rig));
  EXPECT_EQ(run.rig.fake.view.slider, 300);
  EXPECT_EQ(run.rig.form.State().MinKeyTime, 100) << "the menu still works for the run";
  EXPECT_EQ(run.FilesNow().at(kMacros), "brondel-macros 1\nF5: +A\n");
}

TEST(UserFilesTest, TheCommandLineWinsAndIsNotSaved) {
  const std::string settings = "[Brondel]\nMinKeyTime=17\nKeepMacros=1\nAdjustTiming=120\n";
  Session run(Files{{kSettings, settings}}, StartOptions{0, std::nullopt, false});
  EXPECT_EQ(run.rig.form.State().MinKeyTime, 0);
  EXPECT_EQ(run.rig.fake.view.slider, 120);
  EXPECT_EQ(run.rig.fake.view.texts["lblTiming"], "Adjust Timing: 120 Ticks");
  run.rig.fake.view.slider = 450;
  run.rig.form.Form_Unload();
  EXPECT_EQ(run.FilesNow().at(kSettings),
            "[Brondel]\nMinKeyTime=17\nKeepMacros=1\nAdjustTiming=450\n");

  // Without it, the file's value; a bad value is reported and the default used.
  Session plain(Files{{kSettings, "MinKeyTime=17\nAdjustTiming=9000\n"}});
  EXPECT_EQ(plain.rig.form.State().MinKeyTime, 17);
  EXPECT_EQ(plain.rig.fake.view.slider, 300);
  EXPECT_EQ(plain.rig.fake.userFiles.errors,
            std::vector<std::string>{"brondel: " + std::string(kSettings) +
                                     ", line 2: bad value \"9000\" for AdjustTiming, want "
                                     "0 to 5000 ticks; the default is used."});
}

TEST(UserFilesTest, MacrosFileFromTheCommandLine) {
  const std::string mine = "/tmp/my macros.txt";
  Session run(Files{{mine, "brondel-macros 1\nF2: +D\n"}, {kSettings, "KeepMacros=0\n"}},
          StartOptions{std::nullopt, mine, false});
  EXPECT_TRUE(IsMacro(run.rig.Slot(113), "+D"));
  run.RecordIntoF5();
  EXPECT_NE(run.FilesNow().at(mine).find("F5: +A"), std::string::npos);
  EXPECT_FALSE(run.FilesNow().contains(kMacros));
}

std::vector<std::string> Texts(const std::vector<MenuEntry>& entries) {
  std::vector<std::string> texts;
  for (const MenuEntry& entry : entries) {
    std::string text = entry.kind == MenuEntry::Kind::Separator ? "-" : entry.text;
    if (entry.checked) text += " [x]";
    if (!entry.enabled) text += " (off)";
    texts.push_back(text);
  }
  return texts;
}

TEST(ContextMenuTest, EntriesAndTheCurrentMinimumKeyTime) {
  Session run(Files{{kSettings, "MinKeyTime=20\n"}});
  const std::vector<MenuEntry> menu = run.rig.form.ContextMenu();
  EXPECT_EQ(Texts(menu), (std::vector<std::string>{
                             "Minimum key time", "Keep macros between runs [x]", "-",
                             "Open macros file", "Reload macros file", "-", "Play mode",
                             "Hotkeys", "-", "Clear all macros"}));
  EXPECT_EQ(Texts(menu[0].entries),
            (std::vector<std::string>{"0 ms", "17 ms", "20 ms [x]", "34 ms", "40 ms",
                                      "50 ms", "100 ms"}));

  run.rig.form.ContextMenu_Click(kMenuMinKeyTimeBase + 34);
  EXPECT_EQ(run.rig.form.State().MinKeyTime, 34);
  EXPECT_EQ(run.FilesNow().at(kSettings), "MinKeyTime=34\nKeepMacros=1\nAdjustTiming=300\n")
      << "the file's order kept, the names it lacked added";
  EXPECT_TRUE(run.rig.form.ContextMenu()[0].entries[3].checked);

  Session noSave(Files{}, StartOptions{std::nullopt, std::nullopt, true});
  EXPECT_EQ(Texts(noSave.rig.form.ContextMenu()),
            (std::vector<std::string>{"Minimum key time",
                                      "Keep macros between runs [x] (off)", "-",
                                      "Open macros file (off)", "Reload macros file (off)",
                                      "-", "Play mode", "Hotkeys", "-",
                                      "Clear all macros"}));
}

TEST(ContextMenuTest, KeepMacrosOffTakesEffectAtTheNextStart) {
  Session run(Files{{kMacros, "brondel-macros 1\nF1: +B\n"}});
  run.rig.form.ContextMenu_Click(kMenuKeepMacros);
  EXPECT_EQ(run.FilesNow().at(kSettings), FormatSettings(Settings{40, false, 300}));
  EXPECT_FALSE(run.rig.form.ContextMenu()[1].checked);

  Session next(run.FilesNow());
  EXPECT_TRUE(next.rig.Slot(112).empty()) << "not read";
  next.RecordIntoF5();
  EXPECT_EQ(next.FilesNow().at(kMacros), "brondel-macros 1\nF1: +B\n") << "not written";
  next.rig.form.ContextMenu_Click(kMenuKeepMacros);
  EXPECT_EQ(next.FilesNow().at(kMacros), "brondel-macros 1\nF1: +B\n")
      << "switched on, it still leaves the file alone until the next start";
}

TEST(ContextMenuTest, ClearAsksFirst) {
  Session run(Files{{kMacros, "brondel-macros 1\nF1: +B\n"}});
  run.rig.fake.dialogs.answer = false;
  run.rig.form.ContextMenu_Click(kMenuClearMacros);
  EXPECT_EQ(run.rig.fake.dialogs.questions,
            std::vector<std::string>{"Clear all twelve macros?"});
  EXPECT_FALSE(run.rig.Slot(112).empty());
  run.rig.fake.dialogs.answer = true;
  run.rig.form.ContextMenu_Click(kMenuClearMacros);
  EXPECT_TRUE(run.rig.Slot(112).empty());
  EXPECT_EQ(run.FilesNow().at(kMacros), "brondel-macros 1\n");
}

TEST(ContextMenuTest, ReloadAndOpen) {
  Session run(Files{});
  run.rig.form.ContextMenu_Click(kMenuOpenMacros);
  EXPECT_EQ(run.rig.fake.urls.openedFiles, std::vector<std::string>{kMacros});
  EXPECT_EQ(run.FilesNow().at(kMacros), FormatMacrosFile({})) << "made to be opened";

  run.FilesNow()[kMacros] = "brondel-macros 1\nF3: +W |500| -W\nF4: +Qq\n";
  run.rig.form.ContextMenu_Click(kMenuReloadMacros);
  EXPECT_TRUE(IsMacro(run.rig.Slot(114), "+W |500| -W"));
  ASSERT_EQ(run.rig.fake.dialogs.shown.size(), 1u);
  EXPECT_EQ(run.rig.fake.dialogs.shown[0].text,
            std::string(kMacros) + ", line 3: unknown key \"Qq\"; the line is skipped.");

  // A reload of a broken file keeps the slots and the file aside, and
  // says that the slots stay.
  run.FilesNow()[kMacros] = "garbage";
  run.rig.form.ContextMenu_Click(kMenuReloadMacros);
  EXPECT_TRUE(IsMacro(run.rig.Slot(114), "+W |500| -W"));
  EXPECT_EQ(run.FilesNow().at(std::string(kMacros) + ".bad"), "garbage");
  ASSERT_EQ(run.rig.fake.dialogs.shown.size(), 2u) << "asked for: shown each time";
  EXPECT_EQ(run.rig.fake.dialogs.shown[1].text,
            std::string(kMacros) +
                " cannot be read (its first line is not \"brondel-macros 1\"); it was kept as " +
                kMacros + ".bad and the macros stay as they are.");
}

TEST(ContextMenuTest, PlayModeOfEachSlotIsChosenAndKept) {
  Session run(Files{{kMacros, "brondel-macros 1\n# mine\nF5: +A |120| -A\nF6: +S\n"}});
  const std::vector<MenuEntry> modes = run.rig.form.ContextMenu()[6].entries;
  ASSERT_EQ(modes.size(), 12u);
  EXPECT_EQ(modes[0].text, "F1");
  EXPECT_EQ(Texts(modes[4].entries),
            (std::vector<std::string>{"Once [x]", "Repeat while held",
                                      "Toggle: press to start, press to stop"}));

  run.rig.form.ContextMenu_Click(modes[4].entries[1].command);  // F5: repeat
  EXPECT_EQ(run.rig.form.State().Modes[4], PlayMode::Repeat);
  EXPECT_EQ(run.FilesNow().at(kMacros),
            "brondel-macros 1\n# mine\nF5 repeat: +A |120| -A\nF6: +S\n");
  const std::vector<MenuEntry> after = run.rig.form.ContextMenu()[6].entries;
  EXPECT_EQ(after[4].text, "F5 (repeat)");
  EXPECT_EQ(Texts(after[4].entries)[1], "Repeat while held [x]");

  // An empty slot keeps its mode in a line of its own, for its recording.
  run.rig.form.ContextMenu_Click(after[8].entries[2].command);  // F9: toggle
  EXPECT_EQ(run.FilesNow().at(kMacros),
            "brondel-macros 1\n# mine\nF5 repeat: +A |120| -A\nF6: +S\nF9 toggle:\n");
  Session next(run.FilesNow());
  EXPECT_EQ(next.rig.form.State().Modes[4], PlayMode::Repeat);
  EXPECT_EQ(next.rig.form.State().Modes[8], PlayMode::Toggle);
  next.rig.fake.keyboard.Hold(scan::Shift, 1, 30);
  next.rig.fake.keyboard.Hold(scan::F9, 1, 40);
  next.rig.fake.keyboard.Hold(scan::D, 100, 150);
  next.rig.fake.keyboard.Hold(scan::F9, 300, 320);
  next.rig.RunUntil(400);
  EXPECT_EQ(next.FilesNow().at(kMacros),
            "brondel-macros 1\n# mine\nF5 repeat: +A |120| -A\nF6: +S\nF9 toggle: +D |50| -D\n")
      << "a recording keeps the slot's mode";

  // Back to once: the line as it was; clearing all puts every slot back to once.
  next.rig.form.ContextMenu_Click(kMenuPlayModeBase + 10 * 4 + 0);
  EXPECT_EQ(next.FilesNow().at(kMacros),
            "brondel-macros 1\n# mine\nF5: +A |120| -A\nF6: +S\nF9 toggle: +D |50| -D\n");
  next.rig.form.ContextMenu_Click(kMenuClearMacros);
  EXPECT_EQ(next.rig.form.State().Modes, PlayModes{});
  EXPECT_EQ(next.FilesNow().at(kMacros), "brondel-macros 1\n# mine\n");

  // Commands that name no slot or mode change nothing.
  for (const int command : {kMenuPlayModeBase + 3, kMenuPlayModeBase + 120})
    next.rig.form.ContextMenu_Click(command);
  EXPECT_EQ(next.rig.form.State().Modes, PlayModes{});
}

TEST(ContextMenuTest, APlayModeChosenWithoutAFileLastsTheRun) {
  Session run(Files{}, StartOptions{std::nullopt, std::nullopt, true});
  run.rig.form.ContextMenu_Click(kMenuPlayModeBase + 10 * 4 + 2);
  EXPECT_EQ(run.rig.form.State().Modes[4], PlayMode::Toggle);
  EXPECT_TRUE(run.FilesNow().empty());
}

}  // namespace
}  // namespace brondel
