// The real program on the guest's kernel: Brondel itself (Qt's offscreen
// platform for its window), started as in a Wayland session, so that its
// own start-up chooses the kernel's devices; typed at through a keyboard
// of the test's own, its virtual keyboard read by a reader. Runs where the
// guest was given the program (BRONDEL_PROGRAM).
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "backends/evdev/evdev_key_codes.h"
#include "backends/evdev/evdev_key_injector.h"
#include "backends/evdev/evdev_session.h"
#include "guest_devices.h"
#include "input/key_tables.h"
#include "support/key_chart.h"

extern char** environ;

namespace brondel {
namespace {

// Checks `done` every 10 ms until it holds, at most `timeoutMs`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The device files of the input devices named `name`. NOTE: a device is in
// /sys a moment before its file is in /dev; only those with a file count.
std::vector<std::string> NodesNamed(const std::string& name) {
  std::vector<std::string> nodes;
  DIR* dir = opendir("/sys/class/input");
  if (dir == nullptr) return nodes;
  while (const dirent* entry = readdir(dir)) {
    const std::string file = entry->d_name;
    if (file.rfind("event", 0) != 0) continue;
    std::ifstream in("/sys/class/input/" + file + "/device/name");
    std::string line;
    std::getline(in, line);
    if (line == name && access(("/dev/input/" + file).c_str(), F_OK) == 0)
      nodes.push_back("/dev/input/" + file);
  }
  closedir(dir);
  return nodes;
}

// The device file of the input device named `name`; empty when none.
std::string NodeNamed(const std::string& name) {
  const std::vector<std::string> nodes = NodesNamed(name);
  return nodes.empty() ? std::string() : nodes.back();
}

// The device file of a device named `name` that is not among `before`;
// empty when none.
std::string NewNodeNamed(const std::string& name, const std::vector<std::string>& before) {
  for (const std::string& node : NodesNamed(name))
    if (std::find(before.begin(), before.end(), node) == before.end()) return node;
  return {};
}

// Whether process `pid` reads `path`: a descriptor of it is in one of its
// epoll sets (a look at the file that was opened and closed again, as the
// light's switch does before the keyboard opens, does not count).
bool Reads(pid_t pid, const std::string& path) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> held;
  std::vector<std::string> epolls;
  while (const dirent* entry = readdir(dir)) {
    char target[256] = {};
    const std::string link = folder + "/" + entry->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) <= 0) continue;
    if (path == target) held.push_back(entry->d_name);
    if (std::string(target) == "anon_inode:[eventpoll]") epolls.push_back(entry->d_name);
  }
  closedir(dir);
  for (const std::string& epoll : epolls) {
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + epoll);
    std::string word;
    while (info >> word) {
      if (word != "tfd:") continue;
      std::string fd;
      info >> fd;
      for (const std::string& mine : held)
        if (mine == fd) return true;
    }
  }
  return false;
}

// Whether the program still runs and what it said, for a failure's
// message; reaps it if it ended.
std::string Alive(pid_t pid) {
  std::ifstream err("/tmp/brondel.err");
  const std::string said((std::istreambuf_iterator<char>(err)), {});
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid) return "it still runs; it said:\n" + said;
  return (WIFSIGNALED(status) ? "it died of signal " + std::to_string(WTERMSIG(status))
                              : "it ended with " + std::to_string(WEXITSTATUS(status))) +
         "; it said:\n" + said;
}

bool Released(const std::vector<DeviceReader::Event>& events, std::uint16_t code) {
  const auto of = EventsOf(events, code);
  return !of.empty() && of.back().value == 0;
}

// The program on the device backend, as in a Wayland session on the first
// terminal (`withVt`; else a session that names no terminal), with its
// files in `folder` (made, with `macros` as its macros file when given);
// what it says goes to /tmp/brondel.err.
pid_t StartInSession(const std::string& folder, const std::string& macros = "",
                     bool withVt = true) {
  mkdir(folder.c_str(), 0700);
  mkdir((folder + "/brondel").c_str(), 0700);
  if (!macros.empty()) std::ofstream(folder + "/brondel/macros.txt") << macros;
  std::vector<std::string> env = {"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland",
                                  "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + folder,
                                  "XDG_CONFIG_HOME=" + folder, "HOME=/tmp"};
  if (withVt) env.emplace_back("XDG_VTNR=1");
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string path = std::getenv("BRONDEL_PROGRAM"), input = "--input", evdev = "evdev";
  char* argv[] = {path.data(), input.data(), evdev.data(), nullptr};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 2, "/tmp/brondel.err", O_WRONLY | O_CREAT | O_APPEND,
                                   0600);
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), &files, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

// Ends the program as a signal does and reaps it.
void End(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

// A program started by a test, ended when the test leaves, however it
// leaves: none is left to read the next test's keyboard.
struct Started {
  pid_t pid;
  ~Started() {
    if (pid > 0) End(pid);
  }
};

TEST(GuestProgram, ChoosesTheDevicesInAWaylandSessionRecordsAndPlays) {
  const char* program = std::getenv("BRONDEL_PROGRAM");
  if (program == nullptr) GTEST_SKIP() << "the guest was not given the program";
  TestKeyboard user;

  // A Wayland session to its environment (no compositor needed: the
  // window is offscreen), and no X display.
  std::vector<std::string> env = {"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland",
                                  "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=/tmp",
                                  "HOME=/tmp"};
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string path = program, noSave = "--no-save";
  char* argv[] = {path.data(), noSave.data(), nullptr};
  pid_t pid = 0;
  // What it says goes to a file, shown when the test fails.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 2, "/tmp/brondel.err", O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  ASSERT_EQ(posix_spawn(&pid, program, &files, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&files);

  std::string node;
  ASSERT_TRUE(WaitUntil([&] { return !(node = NodeNamed(kVirtualKeyboardName)).empty(); }, 30000))
      << "no virtual keyboard: the devices were not chosen";
  DeviceReader played(node);
  ASSERT_TRUE(WaitUntil([&] { return Reads(pid, user.Node()); }, 30000))
      << "the program does not read the user's keyboard";

  user.Key(scan::Shift, true);
  user.Tap(scan::F5, 100);
  user.Key(scan::Shift, false);
  ASSERT_TRUE(user.WaitForLight(true, 20000)) << "no recording began; " << Alive(pid);
  // NOTE: the keyboard is read as a state, as DirectInput's is: a tap
  // shorter than the time between two reads is not seen. Under software
  // emulation the window's first drawing of its status line (Qt loading
  // its fonts), as the recording begins, takes about a second: the keys
  // are held longer than that, and no gap of this run means anything.
  user.Tap(scan::A, 1500);
  user.Tap(scan::F5, 1500);
  ASSERT_TRUE(user.WaitForLight(false, 20000)) << "the recording did not end; " << Alive(pid);
  // Its window's timer rests now; F5 must wake it.
  user.Tap(scan::F5, 1500);
  EXPECT_TRUE(played.WaitFor([](const auto& e) { return Released(e, KEY_A); }, 20000));

  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
      << "ends as the signal asked, status " << status;
  EXPECT_TRUE(NodeNamed(kVirtualKeyboardName).empty()) << "its virtual keyboard went with it";
}

// The device backend needs no display to read and send keys, but its
// window needs one: started where there is none (the console, a remote
// shell), it says so and ends, as the X11 backend does, rather than
// aborting inside the toolkit with its virtual keyboard made.
TEST(GuestProgram, NoDisplayForTheWindowIsSaidAndEndsTheProgram) {
  const char* program = std::getenv("BRONDEL_PROGRAM");
  if (program == nullptr) GTEST_SKIP() << "the guest was not given the program";
  TestKeyboard user;
  struct Case {
    const char* note;
    std::vector<std::string> env;
  } const cases[] = {
      {"no display named", {"XDG_RUNTIME_DIR=/tmp", "HOME=/tmp"}},
      {"an X display named that is not there", {"XDG_RUNTIME_DIR=/tmp", "HOME=/tmp", "DISPLAY=:77"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    std::vector<std::string> env = c.env;
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = program, noSave = "--no-save", input = "--input", evdev = "evdev";
    char* argv[] = {path.data(), noSave.data(), input.data(), evdev.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, "/tmp/brondel.err",
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program, &files, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    ASSERT_TRUE(WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30000))
        << "it still runs";
    std::ifstream err("/tmp/brondel.err");
    const std::string said((std::istreambuf_iterator<char>(err)), {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << "status " << status << "; it said:\n" << said;
    EXPECT_NE(said.find("no display"), std::string::npos) << said;
    EXPECT_TRUE(NodeNamed(kVirtualKeyboardName).empty()) << "no virtual keyboard is left";
  }
}

// Killed outright (SIGKILL) in the middle of a playback, with a key down:
// nothing of the program runs any more, and the kernel lets the key go as
// it takes the virtual keyboard away with the process.
TEST(GuestProgram, KilledOutrightMidPlaybackLeavesNoKeyHeld) {
  const char* program = std::getenv("BRONDEL_PROGRAM");
  if (program == nullptr) GTEST_SKIP() << "the guest was not given the program";
  TestKeyboard user;
  const pid_t pid = StartInSession("/tmp/killed", "brondel-macros 1\nF5: +A |60000| -A\n", false);
  ASSERT_GT(pid, 0);

  std::string node;
  ASSERT_TRUE(WaitUntil([&] { return !(node = NodeNamed(kVirtualKeyboardName)).empty(); }, 30000))
      << Alive(pid);
  DeviceReader played(node);
  ASSERT_TRUE(WaitUntil([&] { return Reads(pid, user.Node()); }, 30000)) << Alive(pid);
  user.Tap(scan::F5, 1500);
  ASSERT_TRUE(played.WaitFor([](const auto& e) { return !EventsOf(e, KEY_A).empty(); }, 20000))
      << "the playback did not begin; " << Alive(pid);
  ASSERT_FALSE(Released(played.Events(), KEY_A));

  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(played.WaitFor([](const auto& e) { return Released(e, KEY_A); }, 10000))
      << "A was left held";
  EXPECT_TRUE(NodeNamed(kVirtualKeyboardName).empty()) << "its virtual keyboard went with it";
}

// Switched away from its session mid-playback, the program lets go the
// key it holds at once and plays nothing for the other session; back, it
// plays again.
TEST(GuestProgram, FollowsItsSessionAcrossASwitch) {
  if (std::getenv("BRONDEL_PROGRAM") == nullptr) GTEST_SKIP() << "the guest was not given the program";
  TestKeyboard user;
  const std::vector<std::string> before = NodesNamed(kVirtualKeyboardName);
  const Started program{
      StartInSession("/tmp/switch", "brondel-macros 1\nF5: +A |60000| -A\nF6: +B -B\n")};
  const pid_t pid = program.pid;
  ASSERT_GT(pid, 0);
  std::string node;
  ASSERT_TRUE(WaitUntil(
      [&] { return !(node = NewNodeNamed(kVirtualKeyboardName, before)).empty(); }, 30000))
      << Alive(pid);
  DeviceReader played(node);
  ASSERT_TRUE(WaitUntil([&] { return Reads(pid, user.Node()); }, 30000)) << Alive(pid);
  user.Tap(scan::F5, 1500);
  ASSERT_TRUE(played.WaitFor([](const auto& e) { return !EventsOf(e, KEY_A).empty(); }, 20000))
      << "the playback did not begin; " << Alive(pid);
  // Told of the switch back as the program is, by the kernel's notice.
  std::optional<EvdevSession> notice;
  {
    AnotherSessionInFront away;
    EXPECT_TRUE(played.WaitFor([](const auto& e) { return Released(e, KEY_A); }, 20000))
        << "A was held on into the other session";
    user.Tap(scan::F6, 1500);
    notice.emplace(1);
  }
  pollfd back{notice->Fd(), POLLPRI, 0};
  EXPECT_EQ(poll(&back, 1, 5000), 1) << "no notice of the switch back";
  // NOTE: a key that goes down before the program has taken the switch
  // back counts as held from the other session (the switch is typed
  // there); the user presses again, as this one does, until it plays.
  // A press that was taken plays while the key is held: B is on its way
  // by the time the key is let go.
  bool plays = false;
  for (int attempt = 0; attempt < 4 && !plays; ++attempt) {
    user.Tap(scan::F6, 1500);
    plays = played.WaitFor([](const auto& e) { return !EventsOf(e, KEY_B).empty(); }, 3000);
  }
  EXPECT_TRUE(plays && played.WaitFor([](const auto& e) { return Released(e, KEY_B); }, 20000))
      << "F6 does not play once the session is back; " << Alive(pid);
  EXPECT_EQ(Readable(played.Events()), "+A -A +B -B");
}

// A second copy, refused because one runs, ends before it opens a device
// or makes a virtual keyboard: a look at /dev/input while it runs finds it
// touching nothing there.
TEST(GuestProgram, ASecondCopyOpensNoDeviceAndMakesNoKeyboard) {
  if (std::getenv("BRONDEL_PROGRAM") == nullptr) GTEST_SKIP() << "the guest was not given the program";
  TestKeyboard user;
  const std::vector<std::string> before = NodesNamed(kVirtualKeyboardName);
  const Started program{StartInSession("/tmp/second")};
  const pid_t first = program.pid;
  ASSERT_GT(first, 0);
  ASSERT_TRUE(
      WaitUntil([&] { return !NewNodeNamed(kVirtualKeyboardName, before).empty(); }, 30000))
      << Alive(first);
  ASSERT_TRUE(WaitUntil([&] { return Reads(first, user.Node()); }, 30000)) << Alive(first);

  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, "/dev/input", IN_CREATE | IN_OPEN), 0);
  const pid_t second = StartInSession("/tmp/second");
  ASSERT_GT(second, 0);
  int status = 0;
  ASSERT_TRUE(WaitUntil([&] { return waitpid(second, &status, WNOHANG) == second; }, 30000))
      << "the second copy still runs";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  std::string touched;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* change = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + change->len);
      touched += (change->mask & IN_CREATE) != 0 ? " made " : " opened ";
      touched += change->len != 0 ? change->name : "/dev/input";
    }
  }
  close(watch);
  EXPECT_EQ(touched, "") << "the second copy touched the devices";
}

}  // namespace
}  // namespace brondel
