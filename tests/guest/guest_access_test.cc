// The device backend's files refused to a user who may not open them: the
// one line names the file and the access missing. The guest runs as root,
// so each case is looked at from a child that has become nobody.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "backends/evdev/evdev_key_injector.h"
#include "backends/evdev/evdev_keyboard_source.h"
#include "guest_devices.h"

namespace brondel {
namespace {

// What EvdevRefusal says to the user nobody ("" when it lets it through).
std::string RefusalToNobody() {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    std::string said = "(none)";
    if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0) {
      const auto refusal = EvdevRefusal();
      said = refusal ? *refusal : "";
    }
    (void)!write(out[1], said.data(), said.size());
    _exit(0);
  }
  close(out[1]);
  std::string said;
  char buffer[512];
  ssize_t got = 0;
  while ((got = read(out[0], buffer, sizeof buffer)) > 0) said.append(buffer, static_cast<std::size_t>(got));
  close(out[0]);
  waitpid(child, nullptr, 0);
  return said;
}

TEST(GuestAccess, ARefusedFileIsNamedWithTheAccessItNeeds) {
  if (std::getenv("BRONDEL_IN_GUEST") == nullptr) GTEST_SKIP() << "not in the guest";
  TestKeyboard keyboard;  // at least one keyboard file, root's alone
  struct Case {
    const char* note;
    mode_t uinputMode;
    mode_t keyboardsMode;
    std::vector<std::string> said;  // in the line, each
  } const cases[] = {
      {"no uinput", 0600, 0600,
       {"/dev/uinput: Permission denied", "read and write access"}},
      {"uinput, no keyboard", 0666, 0600,
       {"/dev/input/event", ": Permission denied", "\"input\""}},
      {"both", 0666, 0644, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    ASSERT_EQ(chmod("/dev/uinput", c.uinputMode), 0);
    for (int i = 0; i < 64; ++i)
      (void)chmod(("/dev/input/event" + std::to_string(i)).c_str(), c.keyboardsMode);
    const std::string said = RefusalToNobody();
    if (c.said.empty()) {
      EXPECT_EQ(said, "");
    }
    for (const std::string& part : c.said) EXPECT_NE(said.find(part), std::string::npos) << said;
  }
  chmod("/dev/uinput", 0600);
  for (int i = 0; i < 64; ++i) (void)chmod(("/dev/input/event" + std::to_string(i)).c_str(), 0600);
}

// A session on another seat than the first: every seat's keyboards lie
// under /dev/input, and a virtual keyboard joins seat0. Refused before
// anything is opened, with the access all there.
TEST(GuestAccess, ASessionOnAnotherSeatIsRefused) {
  if (std::getenv("BRONDEL_IN_GUEST") == nullptr) GTEST_SKIP() << "not in the guest";
  TestKeyboard keyboard;
  ASSERT_EQ(chmod("/dev/uinput", 0666), 0);
  for (int i = 0; i < 64; ++i) (void)chmod(("/dev/input/event" + std::to_string(i)).c_str(), 0644);
  const struct {
    const char* seat;  // nullptr: unset
    const char* said;  // in the line; "" for none
  } cases[] = {{nullptr, ""}, {"seat0", ""}, {"", ""}, {"seat1", "this session is on seat1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seat != nullptr ? c.seat : "(unset)");
    if (c.seat != nullptr) {
      setenv("XDG_SEAT", c.seat, 1);
    } else {
      unsetenv("XDG_SEAT");
    }
    const std::string said = RefusalToNobody();
    if (*c.said == '\0') {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
  }
  unsetenv("XDG_SEAT");
  chmod("/dev/uinput", 0600);
  for (int i = 0; i < 64; ++i) (void)chmod(("/dev/input/event" + std::to_string(i)).c_str(), 0600);
}

// One keyboard readable and the user's not (a pad that sends keys, open to
// the seat's user, beside keyboards open to the input group alone): the
// devices would be chosen and would see none of the user's keys.
TEST(GuestAccess, AKeyboardRefusedBesideAReadableOneIsNamed) {
  if (std::getenv("BRONDEL_IN_GUEST") == nullptr) GTEST_SKIP() << "not in the guest";
  TestKeyboard keyboard;
  TestKeyboard pad("Brondel test pad with keys");
  ASSERT_EQ(chmod("/dev/uinput", 0666), 0);
  for (int i = 0; i < 64; ++i) (void)chmod(("/dev/input/event" + std::to_string(i)).c_str(), 0600);
  ASSERT_EQ(chmod(pad.Node().c_str(), 0644), 0);
  const std::string said = RefusalToNobody();
  EXPECT_NE(said.find(": Permission denied"), std::string::npos) << said;
  EXPECT_EQ(said.find(pad.Node() + ":"), std::string::npos) << said;
  chmod("/dev/uinput", 0600);
  for (int i = 0; i < 64; ++i) (void)chmod(("/dev/input/event" + std::to_string(i)).c_str(), 0600);
}

// A keyboard plugged in is made root's first and given its group a moment
// later (udev's work, done here by hand): the source of a user who may read
// it takes it in at that change.
TEST(GuestAccess, AKeyboardPluggedInIsTakenInOnceItMayBeRead) {
  if (std::getenv("BRONDEL_IN_GUEST") == nullptr) GTEST_SKIP() << "not in the guest";
  TestKeyboard first;
  ASSERT_EQ(chmod(first.Node().c_str(), 0644), 0);
  int ready[2], done[2], made[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  ASSERT_EQ(pipe(made), 0);
  const pid_t child = fork();
  if (child == 0) {
    char said = 'x';
    if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0) {
      EvdevKeyboardSource source;
      source.Open(0);
      const std::size_t before = source.KeyboardCount();
      (void)!write(ready[1], "r", 1);
      // The new keyboard's notice is taken while it is root's alone.
      char step = 0;
      (void)!read(made[0], &step, 1);
      ScanCodeState keys{};
      source.Read(keys);
      said = source.KeyboardCount() == before ? 'n' : 'e';
      (void)!write(ready[1], "s", 1);
      for (int i = 0; i < 200 && said == 'n'; ++i) {
        source.WaitForChange(50);
        ScanCodeState state{};
        source.Read(state);
        if (source.KeyboardCount() == before + 1) said = 'y';
      }
    } else {
      (void)!write(ready[1], "rs", 2);
    }
    (void)!write(done[1], &said, 1);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  {
    TestKeyboard second("Brondel keyboard plugged in");
    // The kernel made it root's alone: the child looks at it, and cannot
    // open it, before it is given to everyone.
    ASSERT_EQ(chmod(second.Node().c_str(), 0600), 0);
    (void)!write(made[1], "m", 1);
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(chmod(second.Node().c_str(), 0644), 0);
    ASSERT_EQ(read(done[0], &byte, 1), 1);
  }
  waitpid(child, nullptr, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1], made[0], made[1]}) close(fd);
  chmod(first.Node().c_str(), 0600);
  EXPECT_EQ(byte, 'y') << "n: not taken in; e: opened while root's alone; x: no nobody";
}

}  // namespace
}  // namespace brondel
