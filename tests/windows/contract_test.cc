// The seams' contracts on Windows: the simulated services beside the
// system's own (run under Wine here): the registry, the local disk, the
// instance lock, the keyboard and the windows.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "contract/contracts.h"
#include "backends/win32/win32_file_finder.h"
#include "backends/win32/win32_key_injector.h"
#include "backends/win32/win32_keyboard_source.h"
#include "backends/win32/win32_keyboard_state_table.h"
#include "backends/win32/win32_program_starter.h"
#include "backends/win32/win32_registry.h"
#include "backends/win32/win32_services.h"
#include "backends/win32/win32_tick_clock.h"
#include "backends/win32/win32_user_files.h"
#include "backends/win32/win32_window_finder.h"

namespace brondel {
namespace {

// Started as the program starter's probe (a copy of this program, with
// BRONDEL_PROBE_REPORT naming the report), it writes the folder it runs in
// and its arguments, a line each, and ends before any test runs.
[[maybe_unused]] const bool kRanAsProbe = [] {
  wchar_t report[MAX_PATH];
  if (GetEnvironmentVariableW(L"BRONDEL_PROBE_REPORT", report, MAX_PATH) == 0) return false;
  wchar_t folder[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, folder);
  std::string text = Utf8FromWide(folder) + "\n";
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; args != nullptr && i < count; ++i) text += Utf8FromWide(args[i]) + "\n";
  const std::wstring part = std::wstring(report) + L".part";
  {
    std::ofstream out(std::filesystem::path(part), std::ios::binary);
    out << text;
  }
  MoveFileExW(part.c_str(), report, MOVEFILE_REPLACE_EXISTING);
  ExitProcess(0);
}();

// What a probe reported into `path`: its lines, the report then removed;
// nothing when none came within 10 s.
std::optional<std::vector<std::string>> ProbeReport(const std::string& path) {
  const std::filesystem::path report(WideFromUtf8(path));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(report)) {
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    Sleep(10);
  }
  std::vector<std::string> lines;
  {
    std::ifstream in(report, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  std::filesystem::remove(report);
  return lines;
}

// Keys made under HKEY_LOCAL_MACHINE in the 32-bit view, where the
// emulator's 32-bit installer writes, and removed again afterwards.
class Win32RegistryWorld {
 public:
  static constexpr const char* kName = "Win32";
  static constexpr bool kCanFailClose = false;

  Win32RegistryWorld() { RemoveContractKey(); }
  ~Win32RegistryWorld() { RemoveContractKey(); }
  Win32RegistryWorld(const Win32RegistryWorld&) = delete;
  Win32RegistryWorld& operator=(const Win32RegistryWorld&) = delete;

  Registry& registry() { return registry_; }

  void SetValue(std::string_view keyName, std::string_view valueName,
                RegistryValueType type, std::string_view bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, std::string(keyName).c_str(),
                              0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // NOTE: RegSetValueExA counts a string's zero that the caller left out
    // when one follows the data in memory; a byte that is not zero there
    // keeps the size as given.
    const std::string data = std::string(bytes) + '!';
    EXPECT_EQ(RegSetValueExA(key, std::string(valueName).c_str(), 0,
                             type == RegistryValueType::kText ? REG_SZ
                                                              : REG_BINARY,
                             reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void FailCloses() {}

 private:
  static void RemoveContractKey() {
    HKEY software = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0,
                      KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                      &software) != ERROR_SUCCESS)
      return;
    const std::string name(kContractKey.substr(kContractKey.find('\\') + 1));
    RegDeleteTreeA(software, name.c_str());
    RegCloseKey(software);
  }

  Win32Registry registry_;
};

INSTANTIATE_CONTRACTS(Windows, Win32RegistryWorld, Win32FileFinder);

// A named mutex of its own. NOTE: the other copy is a second lock of this
// process: the system keeps one count of handles per mutex, whoever holds
// them, and closes a killed process's handles as its destructor does.
class Win32InstanceLockWorld {
 public:
  static constexpr const char* kName = "Win32";

  std::unique_ptr<InstanceLock> NewLock() {
    return std::make_unique<Win32InstanceLock>(name_.c_str());
  }
  void OtherCopyStarts() {
    other_ = std::make_unique<Win32InstanceLock>(name_.c_str());
    EXPECT_TRUE(other_->TryAcquire()) << "the other copy did not get the lock";
  }
  void OtherCopyIsKilled() { other_.reset(); }
  bool OtherCopyWouldGetIt() { return NewLock()->TryAcquire(); }

 private:
  std::string name_ = "BrondelContractLock" + std::to_string(GetCurrentProcessId()) +
                      "-" + std::to_string(GetTickCount64());
  std::unique_ptr<Win32InstanceLock> other_;
};

// A plain top-level window of this thread; messages are pumped while the
// test waits on the system.
class TestWindow {
 public:
  explicit TestWindow(const std::wstring& title, int show = SW_SHOWNORMAL) {
    static const ATOM windowClass = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"BrondelContractWindow";
      wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
      return RegisterClassW(&wc);
    }();
    (void)windowClass;
    window_ = CreateWindowW(L"BrondelContractWindow", title.c_str(),
                            WS_OVERLAPPEDWINDOW, 20, 20, 160, 120, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window_, show);
    Pump();
  }
  ~TestWindow() { DestroyWindow(window_); }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  HWND Get() const { return window_; }

  static void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // Pumps messages until `done` holds, at most `timeoutMs`.
  template <typename Done>
  static bool PumpUntil(Done done, int timeoutMs) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    while (!done()) {
      if (GetTickCount64() > end) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      Pump();
    }
    return true;
  }

 private:
  HWND window_ = nullptr;
};

// The system's keyboard through DirectInput; the user's keys are SendInput
// calls of the test's own, beside the injector's.
class Win32KeyboardWorld {
 public:
  static constexpr const char* kName = "Win32";
  // NOTE: Wine's DirectInput builds the state from the key events it sees
  // after the device is acquired.
  static constexpr bool kSeesKeysHeldAtOpen = false;
  // NOTE: Wine 8's DirectInput never shows F24 down, sent as the player
  // sends it (VK_F24, scan code 0x76); every other key of the table reads
  // back. Real Windows is yet to be tried.
  static constexpr int kUnseenScanCode = 118;

  ~Win32KeyboardWorld() {
    if (typist_.joinable()) typist_.join();
  }
  KeyboardSource& source() { return source_; }
  KeyInjector& injector() { return injector_; }
  NativeWindow window() { return reinterpret_cast<NativeWindow>(window_.Get()); }
  void UncoverWindow() { InvalidateRect(window_.Get(), nullptr, TRUE); }
  void DrawWindow() { UpdateWindow(window_.Get()); }
  static void UserKey(int scanCode, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(
        MapVirtualKeyW(static_cast<UINT>(scanCode & 0x7F), MAPVK_VSC_TO_VK_EX));
    input.ki.wScan = static_cast<WORD>(scanCode & 0x7F);
    input.ki.dwFlags = (scanCode >= 128 ? KEYEVENTF_EXTENDEDKEY : 0) |
                       (down ? 0 : KEYEVENTF_KEYUP);
    EXPECT_EQ(SendInput(1, &input, sizeof input), 1u);
  }
  void UserKeySoon(int scanCode, bool down) {
    typist_ = std::thread([scanCode, down] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      UserKey(scanCode, down);
    });
  }
  void Join() { typist_.join(); }

 private:
  TestWindow window_{L"Brondel Contract Keyboard", SW_SHOWNOACTIVATE};
  Win32KeyboardSource source_;
  Win32KeyInjector injector_;
  std::thread typist_;
};

// Windows of this thread, as the finder sees any other program's.
class Win32WindowsWorld {
 public:
  static constexpr const char* kName = "Win32";

  WindowFinder& finder() { return finder_; }
  NativeWindow MakeWindow(const std::string& title) {
    windows_.push_back(std::make_unique<TestWindow>(
        std::wstring(title.begin(), title.end())));
    return reinterpret_cast<NativeWindow>(windows_.back()->Get());
  }
  void Minimize(NativeWindow window) {
    const HWND hwnd = reinterpret_cast<HWND>(window);
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(TestWindow::PumpUntil([&] { return IsIconic(hwnd) != FALSE; }, 5000));
  }
  bool ShownWithFocus(NativeWindow window) {
    const HWND hwnd = reinterpret_cast<HWND>(window);
    return TestWindow::PumpUntil(
        [&] {
          return IsWindowVisible(hwnd) && !IsIconic(hwnd) &&
                 GetForegroundWindow() == hwnd;
        },
        5000);
  }

 private:
  Win32WindowFinder finder_;
  std::vector<std::unique_ptr<TestWindow>> windows_;
};

// The performance counter the program counts its ticks on.
struct Win32TickClockWorld {
  static constexpr const char* kName = "Win32";
  TickClock& clock() { return clock_; }
  void LetTimePass() {}
  Win32TickClock clock_;
};

// The system's Scroll Lock toggle, as GetKeyState brings it to a thread;
// the user's toggle is the key sent as by the keyboard.
class Win32KeyStateWorld {
 public:
  static constexpr const char* kName = "Win32";
  KeyboardStateTable& table() { return table_; }
  bool LightOn() { return (GetKeyState(VK_SCROLL) & 1) != 0; }
  void UserToggles() {
    Win32KeyInjector user;
    user.SendKey(VK_SCROLL, 70, 0);
    user.SendKey(VK_SCROLL, 70, kKeyEventKeyUp);
  }

 private:
  Win32KeyInjector injector_;
  Win32KeyboardStateTable table_{injector_};
};

INSTANTIATE_CONTRACT(Windows, TickClockContract, FakeTickClockWorld, Win32TickClockWorld);
INSTANTIATE_CONTRACT(Windows, KeyStateTableContract, FakeKeyStateWorld,
                     Win32KeyStateWorld);
INSTANTIATE_CONTRACT(Windows, InstanceLockContract, FakeInstanceLockWorld,
                     Win32InstanceLockWorld);
INSTANTIATE_CONTRACT(Windows, KeyboardContract, FakeKeyboardWorld,
                     Win32KeyboardWorld);
INSTANTIATE_CONTRACT(Windows, WindowFinderContract, FakeWindowsWorld,
                     Win32WindowsWorld);

// The local disk through the Win32 files, in a temporary folder.
class Win32UserFilesWorld {
 public:
  static constexpr const char* kName = "Win32";
  Win32UserFilesWorld() {
    namespace fs = std::filesystem;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root_ = (fs::temp_directory_path() / ("brondel-user-files-" + std::to_string(stamp)))
                .string();
    fs::create_directory(root_);
  }
  ~Win32UserFilesWorld() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  Win32UserFilesWorld(const Win32UserFilesWorld&) = delete;
  Win32UserFilesWorld& operator=(const Win32UserFilesWorld&) = delete;

  UserFiles& files() { return files_; }
  std::string Path(std::string_view name) { return root_ + "\\" + std::string(name); }
  void PutFile(std::string_view name, std::string_view content) {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  void PutFolder(std::string_view name) { std::filesystem::create_directory(Path(name)); }
  // The null device: a name that is no file on any Windows.
  std::string OtherPath() { return "\\\\.\\NUL"; }
  // NOTE: making a link needs a privilege (or developer mode) on Windows;
  // rows with links are left out where the system refuses.
  bool PutLink(std::string_view name, std::string_view target) {
    std::error_code error;
    std::filesystem::create_symlink(target, Path(name), error);
    return !error && std::filesystem::is_symlink(Path(name));
  }
  std::optional<std::string> Content(std::string_view name) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(Path(name), error)))
      return std::nullopt;
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string root_;
  Win32UserFiles files_;
};

INSTANTIATE_CONTRACT(Windows, UserFilesContract, FakeUserFilesWorld,
                     Win32UserFilesWorld);

// What a --macros name may be: the console's names are devices, never a
// file to read, move aside or replace (they opened to no look, and their
// attributes called them files); a file another program holds without
// sharing is still a file.
TEST(Win32UserFilesTest, ConsoleNamesAreNoFilesAndAHeldFileIsOne) {
  Win32UserFilesWorld world;
  for (const char* name : {"\\\\.\\CON", "\\\\.\\CONIN$", "\\\\.\\CONOUT$"}) {
    PathKind kind = PathKind::Regular;
    try {
      kind = world.files().Kind(name);
    } catch (const std::exception&) {
      kind = PathKind::Other;  // refused: as good as a device
    }
    EXPECT_EQ(kind, PathKind::Other) << name;
  }
  world.PutFile("held.txt", "brondel-macros 1\n");
  HANDLE held = CreateFileW(WideFromUtf8(world.Path("held.txt")).c_str(), GENERIC_READ, 0,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(world.files().Kind(world.Path("held.txt")), PathKind::Regular);
  world.PutFolder("sub");
  EXPECT_EQ(world.files().Kind(world.Path("sub")), PathKind::Folder);
  CloseHandle(held);
}

// Programs on the local disk, in a temporary folder: the probe is a copy of
// this program, which reports through BRONDEL_PROBE_REPORT (set while the
// world lives, and so passed on to what it starts).
class Win32ProgramStarterWorld {
 public:
  static constexpr const char* kName = "Win32";
  Win32ProgramStarterWorld() {
    namespace fs = std::filesystem;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root_ = (fs::temp_directory_path() / ("brondel-programs-" + std::to_string(stamp))).string();
    fs::create_directory(root_);
    SetEnvironmentVariableW(L"BRONDEL_PROBE_REPORT", WideFromUtf8(ReportPath()).c_str());
  }
  ~Win32ProgramStarterWorld() {
    SetEnvironmentVariableW(L"BRONDEL_PROBE_REPORT", nullptr);
    std::error_code ignored;
    // The probe may still be ending, its file in use a moment.
    for (int i = 0; i < 50 && std::filesystem::remove_all(root_, ignored) == static_cast<std::uintmax_t>(-1); ++i)
      Sleep(20);
  }
  Win32ProgramStarterWorld(const Win32ProgramStarterWorld&) = delete;
  Win32ProgramStarterWorld& operator=(const Win32ProgramStarterWorld&) = delete;

  ProgramStarter& starter() { return starter_; }
  std::string PutProbe(std::string_view folder, std::string_view name) {
    std::filesystem::create_directories(WideFromUtf8(FolderPath(folder)));
    const std::string path = FolderPath(folder) + "\\" + std::string(name) + ".exe";
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    EXPECT_TRUE(CopyFileW(self, WideFromUtf8(path).c_str(), FALSE)) << path;
    return path;
  }
  std::optional<std::vector<std::string>> Report() { return ProbeReport(ReportPath()); }
  std::string FolderPath(std::string_view folder) { return root_ + "\\" + std::string(folder); }
  std::string Missing() { return root_ + "\\missing\\vgs.exe"; }

 private:
  std::string ReportPath() const { return root_ + "\\report"; }
  std::string root_;
  Win32ProgramStarter starter_;
};

INSTANTIATE_CONTRACT(Windows, ProgramStarterContract, FakeProgramStarterWorld,
                     Win32ProgramStarterWorld);

// Windows tells no one when its bell rings: the contract's row is left out.
struct Win32BeeperWorld {
  static constexpr const char* kName = "Win32";
  Beeper& beeper() { return beeper_; }
  std::optional<bool> RangTimes(int) { return std::nullopt; }
  Win32Beeper beeper_;
};

INSTANTIATE_CONTRACT(Windows, BeeperContract, FakeBeeperWorld, Win32BeeperWorld);

// The system's message boxes, answered from another thread as a user
// would: once this program's box is up, its title and text are read and
// its button is pressed.
class Win32MessageDialogWorld {
 public:
  static constexpr const char* kName = "Win32";
  ~Win32MessageDialogWorld() {
    if (answering_.joinable()) answering_.join();
  }
  MessageDialog& dialogs() { return dialogs_; }
  void AnswerNextBox(BoxAnswer answer) {
    if (answering_.joinable()) answering_.join();
    last_.reset();
    answering_ = std::thread([this, answer] {
      for (int tries = 0; tries < 1000; ++tries) {
        HWND box = FindBox();
        if (box != nullptr) {
          last_ = Lines(box);
          const int button = answer == BoxAnswer::Ok ? IDOK : answer == BoxAnswer::Yes ? IDYES : IDNO;
          PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
          return;
        }
        Sleep(10);
      }
    });
  }
  std::optional<std::vector<std::string>> LastBox() {
    if (answering_.joinable()) answering_.join();
    return last_;
  }

 private:
  // A visible dialog box of this program's.
  static HWND FindBox() {
    struct Search {
      HWND found = nullptr;
    } search;
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          DWORD process = 0;
          GetWindowThreadProcessId(window, &process);
          wchar_t className[16] = {};
          GetClassNameW(window, className, 16);
          if (process != GetCurrentProcessId() || !IsWindowVisible(window) ||
              std::wstring(className) != L"#32770")
            return TRUE;
          reinterpret_cast<Search*>(data)->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  // Its title, then each line of its text.
  static std::vector<std::string> Lines(HWND box) {
    wchar_t title[256] = {};
    GetWindowTextW(box, title, 256);
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    std::vector<std::string> lines{Utf8FromWide(title)};
    const std::string all = Utf8FromWide(text);
    for (std::size_t at = 0;;) {
      const std::size_t end = all.find("\r\n", at);
      lines.push_back(all.substr(at, end == std::string::npos ? end : end - at));
      if (end == std::string::npos) break;
      at = end + 2;
    }
    return lines;
  }
  Win32MessageDialog dialogs_;
  std::thread answering_;
  std::optional<std::vector<std::string>> last_;
};

INSTANTIATE_CONTRACT(Windows, MessageDialogContract, FakeMessageDialogWorld,
                     Win32MessageDialogWorld);

// The shell's handlers: an address scheme and a file type of the tests'
// own, registered for the user, each opened by a copy of this program
// that reports what it was handed (see kRanAsProbe).
class Win32UrlOpenerWorld {
 public:
  static constexpr const char* kName = "Win32";
  Win32UrlOpenerWorld() {
    namespace fs = std::filesystem;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root_ = (fs::temp_directory_path() / ("brondel-urls-" + std::to_string(stamp))).string();
    fs::create_directory(root_);
    SetEnvironmentVariableW(L"BRONDEL_PROBE_REPORT", WideFromUtf8(ReportPath()).c_str());
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring probe = WideFromUtf8(root_) + L"\\opener.exe";
    CopyFileW(self, probe.c_str(), FALSE);
    const std::wstring command = L"\"" + probe + L"\" \"%1\"";
    Set(L"brondeltest", L"", L"URL:Brondel test");
    Set(L"brondeltest", L"URL Protocol", L"");
    Set(L"brondeltest\\shell\\open\\command", L"", command);
    Set(L".brondeltest", L"", L"Brondel.TestFile");
    Set(L"Brondel.TestFile\\shell\\open\\command", L"", command);
  }
  ~Win32UrlOpenerWorld() {
    RemoveHandlers();
    SetEnvironmentVariableW(L"BRONDEL_PROBE_REPORT", nullptr);
    std::error_code ignored;
    for (int i = 0; i < 50 && std::filesystem::remove_all(root_, ignored) ==
                                  static_cast<std::uintmax_t>(-1);
         ++i)
      Sleep(20);
  }
  Win32UrlOpenerWorld(const Win32UrlOpenerWorld&) = delete;
  Win32UrlOpenerWorld& operator=(const Win32UrlOpenerWorld&) = delete;

  UrlOpener& opener() { return opener_; }
  std::string Address() { return "brondeltest://a?b=1&c=2#top"; }
  std::string PutFile(std::string_view name) {
    const std::string path = root_ + "\\" + std::string(name) + ".brondeltest";
    std::ofstream(std::filesystem::path(WideFromUtf8(path))) << "brondel-macros 1\n";
    return path;
  }
  std::optional<std::string> Handed() {
    const auto lines = ProbeReport(ReportPath());
    if (!lines) return std::nullopt;
    // The folder it ran in, then what it was handed.
    if (lines->size() != 2) return "(" + std::to_string(lines->size()) + " lines)";
    return (*lines)[1];
  }
  void RemoveHandlers() {
    for (const wchar_t* key : {L"brondeltest", L".brondeltest", L"Brondel.TestFile"}) {
      RegDeleteTreeW(HKEY_CLASSES_ROOT, key);
      RegDeleteTreeW(HKEY_CURRENT_USER, (kUserClasses + key).c_str());
    }
  }

 private:
  // NOTE: Wine's shell reads the classes of the machine only: there (and
  // for an administrator) the classes root takes the keys; elsewhere the
  // user's own classes, which Windows reads first.
  static inline const std::wstring kUserClasses = L"Software\\Classes\\";
  static void Set(const wchar_t* key, const wchar_t* name, const std::wstring& value) {
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    if (RegSetKeyValueW(HKEY_CLASSES_ROOT, key, name, REG_SZ, value.c_str(), bytes) ==
        ERROR_SUCCESS)
      return;
    EXPECT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, (kUserClasses + key).c_str(), name, REG_SZ,
                              value.c_str(), bytes),
              ERROR_SUCCESS);
  }
  std::string ReportPath() const { return root_ + "\\report"; }
  std::string root_;
  Win32UrlOpener opener_;
};

INSTANTIATE_CONTRACT(Windows, UrlOpenerContract, FakeUrlOpenerWorld, Win32UrlOpenerWorld);

}  // namespace
}  // namespace brondel
