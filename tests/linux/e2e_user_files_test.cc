// The real program and files it must not lose, wait on or write through
// wrongly, on a private Xvfb: what --macros may name, unreadable files
// beside older ones kept aside, many bad lines, a kept bad line, a link.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None) clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/brondel_rig.h"

namespace brondel {
namespace {

namespace fs = std::filesystem;
using testing::BrondelRig;
using testing::XClient;

constexpr char kTitle[] = "Brondel Player [Experimental]";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Starts the program, which shows a box about its files before its window:
// waits for the box, hands it to `look` (the box's window), presses its OK
// and waits for the window. False when either never came.
bool StartPastTheBox(BrondelRig& rig, const std::function<void(Window)>& look,
                     int boxTimeoutMs = 20000, const std::string& binary = "") {
  bool started = false;
  std::thread starter([&] { started = rig.StartBrondel(binary); });
  XClient watcher(DisplayString(rig.Client().Get()));
  Window box = 0;
  const bool shown = XClient::WaitUntil(
      [&] {
        if (watcher.CountWindows(kTitle) != 1) return false;
        box = watcher.FindWindow(kTitle);
        return box != 0;
      },
      boxTimeoutMs);
  if (shown) look(box);
  watcher.StartClock();
  watcher.At(300);
  watcher.Tap("Return");  // the box has the focus: Return presses its OK
  starter.join();
  return shown && started;
}

TEST(BrondelUserFilesE2E, MacrosOptionRefusesWhatIsNoRegularFile) {
  BrondelRig rig;
  const std::string dir = rig.TempDir() + "/targets";
  fs::create_directories(dir + "/games");
  WriteFile(dir + "/games/save.dat", "the user's own\n");
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  fs::create_directory_symlink(dir + "/games", dir + "/link-to-games");
  struct Case {
    const char* what;
    std::string path;
    const char* says;
  };
  const Case cases[] = {
      {"a folder with the user's files", dir + "/games", "is a folder"},
      {"a FIFO (opening it would wait for a writer for ever)", dir + "/fifo",
       "is not a regular file"},
      {"a character device (reading it never ends)", "/dev/zero", "is not a regular file"},
      {"a file in a folder that does not exist", dir + "/missing/macros.txt",
       "its folder does not exist"},
      {"a link to a folder: what it names counts", dir + "/link-to-games", "is a folder"},
  };
  for (const Case& c : cases) {
    std::string errors;
    const int status = rig.RunToEnd({"--macros", c.path}, 10000, errors);
    EXPECT_EQ(status, 2) << c.what << "\n" << errors;
    EXPECT_EQ(Lines(errors), 1u) << c.what << "\n" << errors;
    EXPECT_EQ(errors.rfind("brondel: --macros \"" + c.path + "\"", 0), 0u) << errors;
    EXPECT_NE(errors.find(c.says), std::string::npos) << c.what << "\n" << errors;
    EXPECT_EQ(rig.Client().CountWindows(kTitle), 0) << c.what;
  }
  // All left as they were, nothing beside them.
  EXPECT_EQ(ReadFile(dir + "/games/save.dat"), "the user's own\n");
  EXPECT_TRUE(fs::is_fifo(dir + "/fifo"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"fifo", "games", "link-to-games"}));
  EXPECT_TRUE(fs::is_symlink(dir + "/link-to-games"));
  EXPECT_TRUE(fs::is_character_file("/dev/zero"));
  // And no lock was left held: the next start opens its window.
  EXPECT_TRUE(rig.StartBrondel());
}

TEST(BrondelUserFilesE2E, AnOptionIsNoOptionsValue) {
  BrondelRig rig;
  std::string errors;
  EXPECT_EQ(rig.RunToEnd({"--macros", "--no-save"}, 10000, errors), 2) << errors;
  EXPECT_EQ(errors,
            "brondel: --macros needs a value, not the option \"--no-save\" (write "
            "--macros=--no-save if that is the value)\n");
  EXPECT_FALSE(fs::exists("--no-save")) << "no file of that name made";
  EXPECT_EQ(rig.Client().CountWindows(kTitle), 0);
}

// A delay longer than the player can wait: refused where it is read, and
// said, instead of a playback that ends 1 ms after its first press.
TEST(BrondelUserFilesE2E, ADelayThePlayerCannotWaitIsRefusedWhenRead) {
  BrondelRig rig;
  fs::create_directories(rig.ConfigDir());
  WriteFile(rig.ConfigDir() + "/macros.txt",
            "brondel-macros 1\nF4: +S |4294967295| -S\nF5: +A |600| -A\n");
  ASSERT_TRUE(StartPastTheBox(rig, [](Window) {}));
  EXPECT_NE(ReadFile(rig.ErrorsPath())
                .find("line 2: bad delay \"|4294967295|\" (want |N|, N from 0 to "
                      "2147483647 ticks); the line is skipped."),
            std::string::npos)
      << ReadFile(rig.ErrorsPath());
  ASSERT_TRUE(rig.StartStandIn());
  XClient& c = rig.Client();
  c.StartClock();
  c.Tap("F4");
  c.At(300);
  for (const testing::LoggedKey& key : rig.StandInLog())
    EXPECT_NE(key.keysym, "s") << "F4 plays nothing";
  EXPECT_EQ(c.KeysDown(), 0);
}

TEST(BrondelUserFilesE2E, ADefaultMacrosFileThatIsAFifoIsSaidAndLeftAlone) {
  BrondelRig rig;
  fs::create_directories(rig.ConfigDir());
  const std::string macros = rig.ConfigDir() + "/macros.txt";
  ASSERT_EQ(mkfifo(macros.c_str(), 0600), 0);
  ASSERT_TRUE(StartPastTheBox(rig, [](Window) {}));
  EXPECT_NE(ReadFile(rig.ErrorsPath()).find("macros.txt cannot be read ("), std::string::npos)
      << ReadFile(rig.ErrorsPath());
  ASSERT_TRUE(rig.StartStandIn());
  rig.RecordAHeldOneSecond();
  ASSERT_TRUE(rig.StopBrondel());
  EXPECT_TRUE(fs::is_fifo(macros)) << "never replaced by a regular file";
  EXPECT_FALSE(fs::exists(macros + ".bad"));
}

// A file that does not read, beside what an earlier start kept aside.
TEST(BrondelUserFilesE2E, AnUnreadableFileNeverReplacesOneKeptBefore) {
  struct Content {
    const char* what;
    std::string text;
  };
  const Content contents[] = {
      {"a wrong first line", "not a macros file\n"},
      {"an empty file", ""},
      {"UTF-16", std::string("\xFF\xFE" "b\0r\0o\0n\0d\0e\0l\0", 16)},
  };
  for (const Content& c : contents) {
    BrondelRig rig;
    fs::create_directories(rig.ConfigDir());
    const std::string macros = rig.ConfigDir() + "/macros.txt";
    WriteFile(macros + ".bad", "brondel-macros 1\nF1: +A |100| -A\n");  // the full set
    WriteFile(macros, c.text);
    ASSERT_TRUE(StartPastTheBox(rig, [](Window) {})) << c.what;
    EXPECT_EQ(ReadFile(macros + ".bad"), "brondel-macros 1\nF1: +A |100| -A\n") << c.what;
    EXPECT_EQ(ReadFile(macros + ".bad.2"), c.text) << c.what;
    EXPECT_FALSE(fs::exists(macros)) << c.what;
    EXPECT_NE(ReadFile(rig.ErrorsPath()).find("it was kept as " + macros + ".bad.2"),
              std::string::npos)
        << ReadFile(rig.ErrorsPath());
  }
}

TEST(BrondelUserFilesE2E, ManyBadLinesStillOpenTheWindowWithABoxThatFits) {
  for (const int bad : {1, 50, 100000}) {
    BrondelRig rig;
    fs::create_directories(rig.ConfigDir());
    std::string text = "brondel-macros 1\n";
    for (int i = 0; i < bad; ++i) text += "F1: +A |1x| -A\n";
    text += "F2: +S |10| -S\n";
    WriteFile(rig.ConfigDir() + "/macros.txt", text);
    int height = 0, screen = 0, width = 0, screenWidth = 0;
    ASSERT_TRUE(StartPastTheBox(rig, [&](Window box) {
      XWindowAttributes attributes{};
      XGetWindowAttributes(rig.Client().Get(), box, &attributes);
      height = attributes.height;
      screen = HeightOfScreen(attributes.screen);
      width = attributes.width;
      screenWidth = WidthOfScreen(attributes.screen);
    })) << bad << " bad lines";
    EXPECT_GT(height, 0);
    EXPECT_LE(height, screen) << bad << " bad lines: the box's OK stays on the screen";
    EXPECT_LE(width, screenWidth) << bad << " bad lines";
    const std::string errors = ReadFile(rig.ErrorsPath());
    EXPECT_LE(Lines(errors), 6u) << errors;
    if (bad > 5) {
      EXPECT_NE(errors.find(std::to_string(bad - 5) + " more lines skipped as well."),
                std::string::npos)
          << errors;
    }
  }
}

// A folder that takes no file, for the program: made read-only, and as
// root, the program started without the right to pass over a file's mode
// (which root has). The binary to start: the program or a script that
// starts it so.
std::string ReadOnlyFolderFor(BrondelRig& rig, const std::string& folder) {
  chmod(folder.c_str(), 0555);
  if (geteuid() != 0) return "";
  const std::string script = rig.TempDir() + "/without-override.sh";
  WriteFile(script, "#!/bin/sh\nexec setpriv --bounding-set=-dac_override,-dac_read_search '" +
                        BrondelRig::Binary() + "' \"$@\"\n");
  chmod(script.c_str(), 0755);
  return script;
}

TEST(BrondelUserFilesE2E, AReadOnlyFolderStillLoadsItsMacros) {
  BrondelRig rig;
  const std::string folder = rig.ConfigDir();
  fs::create_directories(folder);
  const std::string macros = folder + "/macros.txt";
  const std::string kept = "brondel-macros 1\n# mine\nF6: +A |400| -A\n";
  WriteFile(macros, kept);
  WriteFile(folder + "/settings.ini", "[Brondel]\nAdjustTiming=100\n");
  const std::string binary = ReadOnlyFolderFor(rig, folder);
  struct Writable {
    std::string folder;
    ~Writable() { chmod(folder.c_str(), 0755); }  // for the rig to remove it
  } writable{folder};
  ASSERT_TRUE(StartPastTheBox(rig, [](Window) {}, 20000, binary));
  const std::string said = ReadFile(rig.ErrorsPath());
  EXPECT_NE(said.find(folder + " cannot be written ("), std::string::npos) << said;
  EXPECT_NE(said.find("the settings and macros in it are read, but nothing is saved in this run."),
            std::string::npos)
      << said;

  // F6 plays what the file holds, shortened by the slider settings.ini set:
  // A held 400 - 100 ms.
  ASSERT_TRUE(rig.StartStandIn());
  XClient& c = rig.Client();
  c.StartClock();
  c.Down("F6");
  c.At(100);
  c.Up("F6");
  long held = -1;
  ASSERT_TRUE(XClient::WaitUntil(
      [&] { return (held = testing::FirstHoldOfA(rig.StandInLog())) >= 0; }, 3000))
      << "F6 played nothing; the stand-in saw:\n"
      << ReadFile(rig.TempDir() + "/stand-in.log") << "Brondel said:\n"
      << ReadFile(rig.ErrorsPath());
  EXPECT_NEAR(static_cast<double>(held), 300, 40);
  EXPECT_EQ(c.KeysDown(), 0);

  // A recording lasts the run; nothing is written, nor said again.
  rig.RecordAHeldOneSecond();
  ASSERT_TRUE(XClient::WaitUntil([&] { return !c.ScrollLockLightOn(); }, 3000));
  ASSERT_TRUE(rig.StopBrondel());
  EXPECT_EQ(ReadFile(macros), kept);
  EXPECT_EQ(ReadFile(folder + "/settings.ini"), "[Brondel]\nAdjustTiming=100\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"macros.txt", "settings.ini"}));
  EXPECT_EQ(ReadFile(rig.ErrorsPath()), said) << "said once, at the start";
}

// Shift+F5 with A held, then the file as the program left it.
std::string RecordAndStop(BrondelRig& rig, const std::string& macros) {
  rig.RecordAHeldOneSecond();
  XClient::WaitUntil([&] { return ReadFile(macros).find("\nF5: +A") != std::string::npos; },
                     3000);
  rig.StopBrondel();
  return ReadFile(macros);
}

TEST(BrondelUserFilesE2E, ALineThatDoesNotReadSurvivesASave) {
  BrondelRig rig;
  fs::create_directories(rig.ConfigDir());
  const std::string macros = rig.ConfigDir() + "/macros.txt";
  WriteFile(macros,
            "brondel-macros 1\n# mine\nF1: +A |1x| -A\nF2: +S |10| -S\n\x1b[31mF3: x\n");
  ASSERT_TRUE(StartPastTheBox(rig, [](Window) {}));
  // Shown escaped, never acted on by a terminal.
  const std::string errors = ReadFile(rig.ErrorsPath());
  EXPECT_EQ(errors.find('\x1b'), std::string::npos) << errors;
  EXPECT_NE(errors.find("\\x1B[31mF3"), std::string::npos) << errors;
  ASSERT_TRUE(rig.StartStandIn());
  const std::string saved = RecordAndStop(rig, macros);
  EXPECT_EQ(saved.rfind("brondel-macros 1\n# mine\nF1: +A |1x| -A\nF2: +S |10| -S\n"
                        "\x1b[31mF3: x\nF5: +A |",
                        0),
            0u)
      << saved;
}

TEST(BrondelUserFilesE2E, ALinkedMacrosFileHasItsTargetWritten) {
  BrondelRig rig;
  fs::create_directories(rig.ConfigDir());
  const std::string elsewhere = rig.TempDir() + "/synced";
  fs::create_directories(elsewhere);
  const std::string target = elsewhere + "/my-macros.txt";
  WriteFile(target, "brondel-macros 1\nF2: +S |10| -S\n");
  chmod(target.c_str(), 0644);  // shared with a synchronising tool, say
  const std::string macros = rig.ConfigDir() + "/macros.txt";
  fs::create_symlink(target, macros);
  ASSERT_TRUE(rig.StartBrondel());
  ASSERT_TRUE(rig.StartStandIn());
  rig.RecordAHeldOneSecond();
  ASSERT_TRUE(XClient::WaitUntil(
      [&] { return ReadFile(target).find("\nF5: +A") != std::string::npos; }, 3000))
      << ReadFile(target);
  EXPECT_TRUE(fs::is_symlink(macros)) << "the link stays a link";
  EXPECT_NE(ReadFile(target).find("F2: +S |10| -S\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(elsewhere + "/my-macros.txt.tmp"));
  struct stat info{};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u) << "the target keeps its mode";
}

TEST(BrondelUserFilesE2E, OneProgramPerConfigurationFolder) {
  BrondelRig rig;
  fs::create_directories(rig.ConfigDir());
  // What a crash during a save left, and a link planted where the next
  // save makes its temporary file.
  const std::string macros = rig.ConfigDir() + "/macros.txt";
  WriteFile(macros + ".tmp", "half a fil");
  ASSERT_TRUE(rig.StartBrondel());
  EXPECT_FALSE(fs::exists(macros + ".tmp")) << "the stale temporary file is gone at start";
  const std::string victim = rig.TempDir() + "/victim";
  WriteFile(victim, "not Brondel's\n");
  fs::create_symlink(victim, macros + ".tmp");
  ASSERT_TRUE(rig.StartStandIn());
  rig.RecordAHeldOneSecond();
  ASSERT_TRUE(XClient::WaitUntil(
      [&] { return ReadFile(rig.ErrorsPath()).find("Cannot save") != std::string::npos; },
      5000))
      << ReadFile(rig.ErrorsPath());
  EXPECT_EQ(ReadFile(victim), "not Brondel's\n") << "never written through the link";

  // Another runtime folder, the same configuration folder: the second copy
  // ends, saying why.
  rig.SetEnv("XDG_RUNTIME_DIR", rig.TempDir() + "/other-runtime");
  fs::create_directories(rig.TempDir() + "/other-runtime");
  std::string errors;
  EXPECT_EQ(rig.RunToEnd({}, 10000, errors), 0);
  EXPECT_NE(errors.find("another Brondel keeps its files in " + rig.ConfigDir()),
            std::string::npos)
      << errors;
}

TEST(BrondelUserFilesE2E, AFileNameThatIsNotUtf8IsUsedAsGiven) {
  BrondelRig rig;
  const std::string name = rig.TempDir() + "/m\xff\xfe.txt";
  WriteFile(name, "brondel-macros 1\nF5: +A |10| -A\n");
  rig.SetArgs({"--macros", name});
  ASSERT_TRUE(rig.StartBrondel());
  ASSERT_TRUE(rig.StartStandIn());
  rig.RecordAHeldOneSecond();
  ASSERT_TRUE(XClient::WaitUntil(
      [&] {
        const std::string text = ReadFile(name);
        return text.find("F5: +A |10| -A") == std::string::npos &&
               text.find("\nF5: +A |") != std::string::npos;
      },
      3000))
      << "the recording lands in the file named: " << ReadFile(name);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(rig.TempDir()))
    if (entry.path().filename().string().rfind("m", 0) == 0)
      names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"m\xff\xfe.txt"});
}

// The shown windows that no window manager frames: menus and tips.
int PopUps(Display* display) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return 0;
  int shown = 0;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable && attributes.override_redirect)
      ++shown;
  }
  if (children != nullptr) XFree(children);
  return shown;
}

// "Open macros file" hands the opener the file's own bytes: a name that is
// no UTF-8 is not turned into another one.
TEST(BrondelUserFilesE2E, OpenHandsTheOpenerTheSameFile) {
  BrondelRig rig;
  const std::string bin = rig.TempDir() + "/bin";
  fs::create_directory(bin);
  const std::string opener = bin + "/xdg-open";
  WriteFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened.txt\"\n");
  chmod(opener.c_str(), 0755);
  rig.SetEnv("PATH", bin + ":" + std::getenv("PATH"));
  const std::string name = rig.TempDir() + "/m\xff\xfe.txt";
  WriteFile(name, "brondel-macros 1\n");
  rig.SetArgs({"--macros", name});
  ASSERT_TRUE(rig.StartBrondel());
  XClient& c = rig.Client();
  const int popUpsBefore = PopUps(c.Get());
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(c.Get(), rig.BrondelWindow(), DefaultRootWindow(c.Get()), 120, 160, &x,
                        &y, &child);
  XTestFakeMotionEvent(c.Get(), -1, x, y, CurrentTime);
  XTestFakeButtonEvent(c.Get(), 3, True, CurrentTime);
  XTestFakeButtonEvent(c.Get(), 3, False, 50);
  XFlush(c.Get());
  // The menu is a pop-up window of its own: waited for before its keys.
  ASSERT_TRUE(XClient::WaitUntil([&] { return PopUps(c.Get()) > popUpsBefore; }, 5000));
  // Minimum key time, Keep macros, Open macros file.
  c.Tap("Down");
  c.Tap("Down");
  c.Tap("Down");
  c.Tap("Return");
  ASSERT_TRUE(XClient::WaitUntil([&] { return fs::exists(bin + "/opened.txt"); }, 5000));
  const std::string url = ReadFile(bin + "/opened.txt");
  // file:// and the path percent-encoded, as the opener decodes it.
  std::string path;
  ASSERT_EQ(url.rfind("file://", 0), 0u) << url;
  for (std::size_t i = 7; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size()) {
      path += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += url[i];
    }
  }
  EXPECT_EQ(path, name) << url;
}

// A message to a standard error that nobody reads any more (a closed pipe)
// is lost; the program still ends as it would.
TEST(BrondelUserFilesE2E, AStandardErrorNobodyReadsKillsNothing) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  close(pipeFds[0]);  // no reader
  const std::string binary = BrondelRig::Binary();
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDERR_FILENO);
    execl(binary.c_str(), binary.c_str(), "--no-such-option", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

// Input=evdev in settings.ini where the devices cannot be used (this
// machine's kernel has no uinput): besides the line on standard error, a
// box, since a start from the desktop shows no standard error; exit 2.
// (Asked for by --input, the line alone: see the command line's test.)
TEST(BrondelUserFilesE2E, DevicesTheSettingsAskForAndCannotHaveAreSaidInABox) {
  if (access("/dev/uinput", F_OK) == 0) GTEST_SKIP() << "this kernel has uinput";
  BrondelRig rig;
  fs::create_directories(rig.ConfigDir());
  WriteFile(rig.ConfigDir() + "/settings.ini", "[Brondel]\nInput=evdev\n");
  rig.LaunchBrondel();
  XClient watcher(DisplayString(rig.Client().Get()));
  ASSERT_TRUE(XClient::WaitUntil([&] { return watcher.FindWindow(kTitle) != 0; }, 20000))
      << ReadFile(rig.ErrorsPath());
  watcher.StartClock();
  watcher.At(300);
  watcher.Tap("Return");  // the box has the focus: Return presses its OK
  EXPECT_EQ(rig.SignalBrondel(0, 10000), 2);
  EXPECT_EQ(ReadFile(rig.ErrorsPath()),
            "brondel: the kernel's input devices cannot be used: /dev/uinput: No such file or "
            "directory (the kernel's uinput module is not loaded)\n");
}

}  // namespace
}  // namespace brondel
