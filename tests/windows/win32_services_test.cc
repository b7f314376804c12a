// The Win32 services that the end-to-end runs cannot reach cheaply: their
// failure paths and the file search, on the real (Wine) system.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/user_config.h"
#include "platform/system_error.h"
#include "backends/win32/win32_error.h"
#include "backends/win32/win32_file_finder.h"
#include "backends/win32/win32_keyboard_source.h"
#include "backends/win32/win32_program_starter.h"
#include "backends/win32/win32_services.h"
#include "backends/win32/win32_tick_clock.h"
#include "backends/win32/win32_user_files.h"

namespace brondel {
namespace {

class Win32FileFinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    folder_ = std::string(temp) + "brondel-finder-" +
              std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
  }
  void TearDown() override {
    for (const std::string& name : created_) {
      const std::string path = finder_.JoinPath(folder_, name);
      if (!DeleteFileA(path.c_str())) RemoveDirectoryA(path.c_str());
    }
    RemoveDirectoryA(folder_.c_str());
  }
  void MakeFile(const std::string& name) {
    const std::string path = finder_.JoinPath(folder_, name);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    created_.insert(created_.begin(), name);
  }
  void MakeFolder(const std::string& name) {
    ASSERT_TRUE(CreateDirectoryA(finder_.JoinPath(folder_, name).c_str(), nullptr));
    created_.push_back(name);
  }
  std::string folder_;
  std::vector<std::string> created_;
  Win32FileFinder finder_;
};

TEST_F(Win32FileFinderTest, FirstOrdinaryFileOfSeveralMatches) {
  EXPECT_EQ(finder_.FirstMatch(folder_, "*vgs.exe"), "");
  // A folder that matches is not a program.
  MakeFolder("dirvgs.exe");
  EXPECT_EQ(finder_.FirstMatch(folder_, "*vgs.exe"), "");
  MakeFile("readme.txt");
  MakeFile("avgs.exe");
  MakeFile("vgs.exe");
  // Whichever comes first in the file system's order, it is one of them,
  // named without its folder.
  WIN32_FIND_DATAA first{};
  HANDLE search = FindFirstFileA(finder_.JoinPath(folder_, "*vgs.exe").c_str(), &first);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  while (first.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    ASSERT_TRUE(FindNextFileA(search, &first));
  FindClose(search);
  EXPECT_EQ(finder_.FirstMatch(folder_, "*vgs.exe"), first.cFileName);
}

TEST_F(Win32FileFinderTest, FolderAndPaths) {
  const std::string program = finder_.ProgramFolder();
  ASSERT_FALSE(program.empty());
  EXPECT_NE(program.back(), '\\');
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  EXPECT_EQ(finder_.JoinPath(program, "x.exe").substr(0, program.size() + 1),
            program + "\\");
  EXPECT_EQ(std::string(module).rfind(program + "\\", 0), 0u);
  EXPECT_EQ(finder_.JoinPath("C:\\a\\", "b"), "C:\\a\\b");
  EXPECT_THROW(finder_.FirstMatch("Q:\\no\\such\\folder", "*vgs.exe"),
               SystemError);
}

// Folders and files named outside the ANSI code page are searched and
// named whole, as UTF-8.
TEST_F(Win32FileFinderTest, NamesOutsideTheAnsiCodePage) {
  const std::wstring wideFolder = WideFromUtf8(folder_) + L"\\J\u00e9r\u00f4me \u5c71\u7530";
  ASSERT_TRUE(CreateDirectoryW(wideFolder.c_str(), nullptr));
  const std::wstring file = wideFolder + L"\\\u5c71vgs.exe";
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
  const std::string folder = folder_ + "\\J\xc3\xa9r\xc3\xb4me \xe5\xb1\xb1\xe7\x94\xb0";
  EXPECT_EQ(finder_.FirstMatch(folder, "*vgs.exe"), "\xe5\xb1\xb1vgs.exe");
  DeleteFileW(file.c_str());
  RemoveDirectoryW(wideFolder.c_str());
}

// Emulators look for their BIOS and memory cards beside themselves: a
// program starts in the folder of the file CreateProcess runs.
TEST_F(Win32FileFinderTest, AProgramStartsInItsOwnFolder) {
  MakeFolder("Program Files");
  MakeFile("Program");  // a stray file, no program: CreateProcess skips it
  MakeFile("Program Files\\vgs.exe");
  const std::wstring folder = WideFromUtf8(folder_);
  const std::wstring programs = folder + L"\\Program Files";
  const struct {
    std::wstring line;
    std::wstring folder;
  } rows[] = {
      {L"\"" + programs + L"\\vgs.exe\" -x", programs},
      // Unquoted, read part by part as CreateProcess does; ".exe" may be left out.
      {programs + L"\\vgs.exe -x \"a b\"", programs},
      {programs + L"\\vgs -x", programs},
      // A bare name, or one that names no file: the system's search decides.
      {L"vgs.exe -x", L""},
      {folder + L"\\missing\\vgs.exe", L""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Utf8FromWide(row.line.c_str()));
    EXPECT_EQ(ProgramFolderOfCommandLine(row.line), row.folder);
  }
}

// A save's replace finds the file held by another program (opened to read
// it, sharing reading only, as a backup, a scanner or an editor may): it
// waits a moment for it, and no longer.
TEST(Win32Services, ASaveWaitsAMomentForAFileAnotherHolds) {
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  const std::string folder =
      std::string(temp) + "brondel-held-" + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  const std::string target = folder + "\\macros.txt";
  const std::string temporary = TemporaryNameOf(target);
  const auto content = [&] {
    std::ifstream in(target, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::ofstream(target, std::ios::binary) << "old";
  const auto hold = [&] {
    return CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  Win32UserFiles files;

  // Let go 300 ms after the save began (its temporary file came), the
  // time the other program takes to read it: the save lands.
  HANDLE held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread other([&] {
    for (int i = 0; i < 10000 && GetFileAttributesA(temporary.c_str()) == INVALID_FILE_ATTRIBUTES;
         ++i)
      Sleep(1);
    Sleep(300);
    CloseHandle(held);
  });
  EXPECT_NO_THROW(AtomicWrite(files, target, "new"));
  other.join();
  EXPECT_EQ(content(), "new");
  EXPECT_EQ(GetFileAttributesA(temporary.c_str()), INVALID_FILE_ATTRIBUTES);

  // Held for good: the save gives up, the file keeps what it held, and
  // its temporary file goes.
  held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_THROW(AtomicWrite(files, target, "newer"), SystemError);
  CloseHandle(held);
  EXPECT_EQ(content(), "new");
  EXPECT_EQ(GetFileAttributesA(temporary.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileA(target.c_str());
  RemoveDirectoryA(folder.c_str());
}

// A read (a start's, or the one before a save) that finds the file held by
// a program that shares it with no one waits a moment for it, and no
// longer.
TEST(Win32Services, AReadWaitsAMomentForAFileAnotherHoldsAlone) {
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  const std::string target =
      std::string(temp) + "brondel-held-alone-" + std::to_string(GetCurrentProcessId()) + ".txt";
  std::ofstream(target, std::ios::binary) << "brondel-macros 1\n";
  const auto hold = [&] {
    return CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  Win32UserFiles files;

  HANDLE held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread other([&] {
    Sleep(300);
    CloseHandle(held);
  });
  std::optional<std::string> text;
  EXPECT_NO_THROW(text = files.Read(target, 1024));
  other.join();
  EXPECT_EQ(text, "brondel-macros 1\n");

  // Held for good: the read says so after its moment.
  held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const ULONGLONG start = GetTickCount64();
  EXPECT_THROW(files.Read(target, 1024), SystemError);
  EXPECT_GE(GetTickCount64() - start, 900u);
  CloseHandle(held);
  DeleteFileA(target.c_str());
}

TEST(Win32Services, FailuresThrowTheSystemsText) {
  Win32ProgramStarter programs;
  try {
    programs.Start("C:\\no\\such\\vgs.exe", 1);
    FAIL() << "started a program that does not exist";
  } catch (const SystemError& error) {
    // Windows names the missing folder, Wine the missing file.
    const std::string text = error.what();
    EXPECT_TRUE(text == Win32ErrorText(ERROR_PATH_NOT_FOUND) ||
                text == Win32ErrorText(ERROR_FILE_NOT_FOUND))
        << text;
  }
  Win32UrlOpener urls;
  EXPECT_THROW(urls.Open(0, "brondel-no-handler:nothing"), SystemError);
  Win32KeyboardSource keyboard;
  ScanCodeState state{};
  EXPECT_THROW(keyboard.Read(state), SystemError);  // never opened
  EXPECT_NO_THROW(keyboard.Release());              // nothing to give back
  // A window handle that is not a window: the cooperative level refuses.
  EXPECT_THROW(keyboard.Open(0x1234), SystemError);
  EXPECT_THROW(keyboard.Read(state), SystemError);
}

// The message loop rests here while every key is up. A message for the
// thread must end the rest (the window stays live); the window's own timer
// must not, or an idle window wakes with it all day.
TEST(Win32Services, RestEndsOnAMessageButNotOnATimer) {
  Win32KeyboardSource keyboard;  // unopened: the rest waits on messages alone
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  const UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, nullptr);
  ASSERT_NE(timer, 0u);
  EXPECT_EQ(keyboard.WaitWhileResting(300), Win32KeyboardSource::RestWake::Time)
      << "a timer firing every 10 ms ended a 300 ms rest";
  KillTimer(nullptr, timer);
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }

  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0));
  EXPECT_EQ(keyboard.WaitWhileResting(300), Win32KeyboardSource::RestWake::Message);
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST(Win32Services, ErrorTexts) {
  EXPECT_EQ(HresultText(static_cast<long>(0x80070002)),
            Win32ErrorText(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(HresultText(static_cast<long>(0x8007000C)).empty());
  EXPECT_EQ(HresultText(static_cast<long>(0x8BAD0001)), "Error 0x8BAD0001");
}

TEST(Win32Services, InstanceLockIsHeldUntilReleased) {
  const std::string name = "BrondelTestLock" + std::to_string(GetCurrentProcessId());
  {
    Win32InstanceLock first(name.c_str());
    Win32InstanceLock second(name.c_str());
    EXPECT_TRUE(first.TryAcquire());
    EXPECT_FALSE(second.TryAcquire());
  }
  Win32InstanceLock again(name.c_str());
  EXPECT_TRUE(again.TryAcquire());
}

TEST(Win32Services, TickClockMovesInMillisecondSteps) {
  Win32TickClock clock;
  // Watch the counter change a few dozen times, and on until it steps by
  // a single millisecond, which a coarse counter (10-16 ms) never does,
  // for at most about two seconds; it never goes backwards. Longer steps only tell that the
  // thread was not running, as on a loaded machine.
  std::uint32_t last = clock.Now();
  int steps = 0;
  std::uint32_t smallest = 0xFFFFFFFFu;
  while (steps < 40 || (smallest != 1u && steps < 2000)) {
    const std::uint32_t now = clock.Now();
    if (now != last) {
      EXPECT_LT(now - last, 0x80000000u) << "the counter went back";
      smallest = std::min(smallest, now - last);
      ++steps;
      last = now;
    }
  }
  EXPECT_EQ(smallest, 1u);
}

}  // namespace
}  // namespace brondel
