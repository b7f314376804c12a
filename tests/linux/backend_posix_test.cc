// The services that need no X server: Wine registry, command lines, files,
// program start, the single-instance lock.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/system_error.h"
#include "backends/x11/posix_file_finder.h"
#include "backends/x11/posix_instance_lock.h"
#include "backends/x11/posix_program_starter.h"
#include "backends/x11/windows_command_line.h"
#include "backends/x11/wine_registry.h"
#include "support/x_client.h"

namespace brondel {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/brondel-test-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string File(const std::string& name, const std::string& text) const {
    const std::string path = path_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// --- Wine registry ---------------------------------------------------------

const std::string kVgsKey =
    "SOFTWARE\\Connectix\\Connectix Virtual Game Station\\General";

std::string SystemReg() {
  const std::string s254(254, 'x'), s255(255, 'y'), s256(256, 'z');
  return "WINE REGISTRY Version 2\n"
         ";; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
         "[Software\\\\Connectix\\\\Connectix Virtual Game Station\\\\General] 1700000000\n"
         "#time=1d9e8f7a6b5c4d3\n"
         "\"Location\"=\"C:\\\\Program Files\\\\VGS\\\\VGS.EXE\"\n"
         "\"Empty\"=\"\"\n"
         "\"One\"=\"1\"\n"
         "\"L254\"=\"" + s254 + "\"\n"
         "\"L255\"=\"" + s255 + "\"\n"
         "\"L256\"=\"" + s256 + "\"\n"
         "\"Escapes\"=\"say \\\"hi\\\" \\\\ caf\\xe9 tab\\tend\\x0041\"\n"
         "\"Expand\"=str(2):\"%ProgramFiles%\\\\VGS\"\n"
         "\"HexText\"=hex(2):41,00,42,00,00,00\n"
         "\"Binary\"=hex:01,02,\\\n  03,04\n"
         "\"Count\"=dword:0000012c\n"
         "@=\"default value\"\n"
         "this line means nothing\n"
         "\"Unclosed\"=\"no closing quote\n"
         "\"NoEquals\" \"x\"\n"
         "\"BadHex\"=hex:0g\n"
         "\"AfterJunk\"=\"still read\"\n"
         "[Software\\\\Wow6432Node\\\\Both\\\\Key] 1\n"
         "\"V\"=\"32-bit view\"\n"
         "[Software\\\\Both\\\\Key] 1\n"
         "\"V\"=\"64-bit view\"\n"
         "[Software\\\\Only64\\\\Key] 1\n"
         "\"V\"=\"plain key\"\n"
         "[Broken key without a bracket 1\n"
         "\"Orphan\"=\"belongs to no key\"\n";
}

TEST(WineRegistryTest, QueriesGiveTheWindowsResults) {
  TempDir dir;
  WineRegistry registry(dir.File("system.reg", SystemReg()));
  struct Row {
    const char* note;
    std::string key;
    const char* value;
    std::uint32_t bufferSize;
    long result;
    long size;         // -1: the text's length and its zero
    std::string text;  // without the terminating zero, for strings
  };
  const std::string s254(254, 'x');
  const Row rows[] = {
      {"the installer's value", kVgsKey, "Location", 255, 0, -1,
       "C:\\Program Files\\VGS\\VGS.EXE"},
      {"names ignore case", "software\\connectix\\CONNECTIX virtual game station\\general",
       "LOCATION", 255, 0, -1, "C:\\Program Files\\VGS\\VGS.EXE"},
      {"0 bytes: the zero alone", kVgsKey, "Empty", 255, 0, -1, ""},
      {"1 byte", kVgsKey, "One", 255, 0, -1, "1"},
      {"254 bytes and the zero fill 255", kVgsKey, "L254", 255, 0, -1, s254},
      {"255 bytes and the zero do not fit", kVgsKey, "L255", 255, 234, 256, ""},
      {"256 bytes", kVgsKey, "L256", 255, 234, 257, ""},
      {"escapes", kVgsKey, "Escapes", 255, 0, -1, "say \"hi\" \\ caf\xC3\xA9 tab\tendA"},
      {"str(2)", kVgsKey, "Expand", 255, 0, -1, "%ProgramFiles%\\VGS"},
      {"hex(2) holds UTF-16", kVgsKey, "HexText", 255, 0, -1, "AB"},
      {"hex over two lines", kVgsKey, "Binary", 255, 0, 4, "\x01\x02\x03\x04"},
      {"dword", kVgsKey, "Count", 255, 0, 4, std::string("\x2c\x01\x00\x00", 4)},
      {"default value", kVgsKey, "", 255, 0, -1, "default value"},
      {"line after malformed ones", kVgsKey, "AfterJunk", 255, 0, -1, "still read"},
      {"unclosed string skipped", kVgsKey, "Unclosed", 255, 2, 255, ""},
      {"no '=' skipped", kVgsKey, "NoEquals", 255, 2, 255, ""},
      {"bad hex skipped", kVgsKey, "BadHex", 255, 2, 255, ""},
      {"missing value", kVgsKey, "Nothing", 255, 2, 255, ""},
      {"32-bit view first", "Software\\Both\\Key", "V", 255, 0, -1, "32-bit view"},
      {"else the plain key", "Software\\Only64\\Key", "V", 255, 0, -1, "plain key"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.note);
    RegistryKey key = 0;
    ASSERT_EQ(registry.Open(kHkeyLocalMachine, row.key, key), 0);
    std::vector<char> buffer(row.bufferSize, '\x7f');
    std::uint32_t size = row.bufferSize;
    EXPECT_EQ(registry.Query(key, row.value, buffer, size), row.result);
    const auto expectedSize = static_cast<std::uint32_t>(
        row.size < 0 ? static_cast<long>(row.text.size()) + 1 : row.size);
    EXPECT_EQ(size, expectedSize);
    if (row.size < 0) {
      EXPECT_EQ(std::string(buffer.data(), row.text.size()), row.text);
      EXPECT_EQ(buffer[row.text.size()], '\0');
    } else if (row.result == 0) {
      EXPECT_EQ(std::string(buffer.data(), size), row.text);
    }
    EXPECT_EQ(registry.Close(key), 0);
    EXPECT_EQ(registry.Close(key), kRegistryInvalidHandle);
  }
}

TEST(WineRegistryTest, MissingKeysFilesAndRootsAreNotFound) {
  TempDir dir;
  RegistryKey key = 99;
  WineRegistry registry(dir.File("system.reg", SystemReg()));
  EXPECT_EQ(registry.Open(kHkeyLocalMachine, "Software\\Connectix\\Other", key), 2);
  EXPECT_EQ(key, 0u);
  EXPECT_EQ(registry.Open(0x80000001u, kVgsKey, key), 2);  // HKEY_CURRENT_USER
  WineRegistry noFile(dir.Path() + "/no-such/system.reg");
  EXPECT_EQ(noFile.Open(kHkeyLocalMachine, kVgsKey, key), 2);
  WineRegistry aFolder(dir.Path());  // unreadable as a file
  EXPECT_EQ(aFolder.Open(kHkeyLocalMachine, kVgsKey, key), 2);
  std::uint32_t size = 4;
  char data[4];
  EXPECT_EQ(registry.Query(12345, "Location", data, size), kRegistryInvalidHandle);
}

// --- Windows command lines -------------------------------------------------

TEST(WindowsCommandLineTest, SplitsAsCommandLineToArgvW) {
  using Args = std::vector<std::string>;
  const struct {
    const char* line;
    Args args;
  } rows[] = {
      {R"(C:\VGS\vgs.exe)", {R"(C:\VGS\vgs.exe)"}},
      {R"("C:\Program Files\VGS\vgs.exe" -fast)", {R"(C:\Program Files\VGS\vgs.exe)", "-fast"}},
      // The program name knows no escapes; it may run into its first argument.
      {R"("C:\a b\"x y)", {R"(C:\a b\)", "x", "y"}},
      {"prog\ta \t b  ", {"prog", "a", "b"}},
      {R"(prog a\\b "c d" e)", {"prog", R"(a\\b)", "c d", "e"}},
      {R"(prog a\"b)", {"prog", R"(a"b)"}},
      {R"(prog a\\"b c")", {"prog", R"(a\b c)"}},
      {R"(prog a\\\"b)", {"prog", R"(a\"b)"}},
      // A doubled quote inside quotes is a quote and closes the quoted part;
      // the last quote opens one that runs to the end.
      {R"(prog "a""b" c)", {"prog", R"(a"b c)"}},
      {R"(prog """")", {"prog", R"(")"}},
      {R"(prog "" x)", {"prog", "", "x"}},
      {R"(prog a\\)", {"prog", R"(a\\)"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(SplitWindowsCommandLine(row.line), row.args);
  }
}

// --- program start ---------------------------------------------------------

// A Wine prefix as Wine lays it out: drive C: is the link dosdevices/c:.
class WinePrefixFixture : public ::testing::Test {
 protected:
  WinePrefixFixture() {
    fs::create_directories(dir_.Path() + "/prefix/drive_c");
    fs::create_directories(dir_.Path() + "/prefix/dosdevices");
    fs::create_directory_symlink("../drive_c", dir_.Path() + "/prefix/dosdevices/c:");
  }
  // A Windows program at `path` under drive C:.
  std::string WindowsProgram(const std::string& path) {
    const fs::path file = fs::path(Prefix()) / "drive_c" / path;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "MZ\x90";
    return file.string();
  }
  std::string Prefix() const { return dir_.Path() + "/prefix"; }

  TempDir dir_;
};

TEST_F(WinePrefixFixture, ProgramIsTheLongestPartOfTheLineThatNamesAFile) {
  WindowsProgram("Program");  // a stray file where a careless split would look
  WindowsProgram("Program Files/VGS/VGS.EXE");
  WindowsProgram("VGS/vgs.exe");
  const std::string exe = dir_.File("Game VGS.EXE", "MZ\x90");
  fs::create_directory(dir_.Path() + "/my tools");
  const std::string script = dir_.Path() + "/my tools/run.sh";
  std::ofstream(script) << "#!/bin/sh\n";
  chmod(script.c_str(), 0755);

  using Args = std::vector<std::string>;
  const struct {
    std::string line;
    Args args;
  } rows[] = {
      // Unquoted, as installers write it; the case of a name does not matter.
      {R"(C:\Program Files\VGS\vgs.exe)", {"wine", R"(C:\Program Files\VGS\vgs.exe)"}},
      // The arguments that follow, split by the Windows rules.
      {R"(C:\Program Files\VGS\vgs.exe -x "a b"  )",
       {"wine", R"(C:\Program Files\VGS\vgs.exe)", "-x", "a b"}},
      {R"("C:\Program Files\VGS\vgs.exe" -x)", {"wine", R"(C:\Program Files\VGS\vgs.exe)", "-x"}},
      {R"(C:/VGS/VGS.EXE -x)", {"wine", "C:/VGS/VGS.EXE", "-x"}},
      // Native files: a Windows program by its Unix path still goes to wine.
      {"\"" + exe + "\"", {"wine", exe}},
      {exe, {"wine", exe}},
      {script + " a", {script, "a"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(ProgramArguments(row.line, Prefix()), row.args);
  }

  const struct {
    std::string line;
    std::string message;
  } errors[] = {
      {R"(C:\Games\VGS\vgs.exe -x)", "Cannot start \"C:\\Games\\VGS\\vgs.exe -x\": no such file "
                                     "in the Wine prefix " + Prefix() + "."},
      {R"("C:\Program Files\VGS\old.exe")", R"(Cannot start "C:\Program Files\VGS\old.exe": no such file.)"},
      {dir_.Path() + "/missing.sh", "Cannot start \"" + dir_.Path() + "/missing.sh\": no such file."},
      {"", "The command line names no program."},
      {"  ", "The command line names no program."},
  };
  for (const auto& row : errors) {
    SCOPED_TRACE(row.line);
    try {
      ProgramArguments(row.line, Prefix());
      ADD_FAILURE() << "no error";
    } catch (const SystemError& error) {
      EXPECT_EQ(std::string(error.what()), row.message);
    }
  }
}

TEST_F(WinePrefixFixture, WindowsProgramsNeedWine) {
  WindowsProgram("VGS/vgs.exe");
  const std::string script = dir_.File("run.sh", "#!/bin/sh\n");
  chmod(script.c_str(), 0755);
  const std::string path = std::getenv("PATH");
  setenv("PATH", dir_.Path().c_str(), 1);  // no wine along it
  EXPECT_THROW(
      {
        try {
          ProgramArguments(R"(C:\VGS\vgs.exe)", Prefix());
        } catch (const SystemError& error) {
          EXPECT_STREQ(error.what(), R"(Cannot start "C:\VGS\vgs.exe": wine is not installed.)");
          throw;
        }
      },
      SystemError);
  EXPECT_EQ(ProgramArguments(script, Prefix()), std::vector<std::string>{script});
  setenv("PATH", path.c_str(), 1);
}

TEST_F(WinePrefixFixture, AProgramFileIsOneArgumentWhateverItsName) {
  // Names a quoted command line would lose to the Windows split of a
  // program name, which knows no escapes.
  const std::string names[] = {"a \"b\" vgs.exe", "back\\\"vgs.exe", "x\\", "$(x) & ;vgs"};
  PosixProgramStarter starter(Prefix());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string script = dir_.File(name, "#!/bin/sh\necho \"$0\" > \"$0.out\"\n");
    chmod(script.c_str(), 0755);
    EXPECT_EQ(ProgramFileArguments(script, Prefix()), std::vector<std::string>{script});
    starter.StartFile(script, 1);
    ASSERT_TRUE(testing::XClient::WaitUntil(
        [&] { return fs::exists(script + ".out") && fs::file_size(script + ".out") > 0; }, 5000));
    std::string argv0;
    std::getline(std::ifstream(script + ".out"), argv0);
    EXPECT_EQ(argv0, script);
  }
  const std::string exe = WindowsProgram("VGS/a \"b\" vgs.exe");
  EXPECT_EQ(ProgramFileArguments(exe, Prefix()), (std::vector<std::string>{"wine", exe}));
  EXPECT_THROW(starter.StartFile(dir_.Path() + "/missing vgs.exe", 1), SystemError);
}

TEST_F(WinePrefixFixture, AProgramStartsInTheFolderThatHoldsIt) {
  // Emulators look for their BIOS and memory cards beside themselves.
  const std::string exe = WindowsProgram("Program Files/VGS/vgs.exe");
  const std::string folder = fs::canonical(fs::path(exe).parent_path()).string();
  const std::string tools = fs::canonical(dir_.Path()).string() + "/my tools";
  fs::create_directory(tools);
  const std::string script = tools + "/run.sh";
  std::ofstream(script) << "#!/bin/sh\n";
  chmod(script.c_str(), 0755);
  const struct {
    std::vector<std::string> args;
    std::string folder;
  } rows[] = {
      // A Windows program: its folder in the prefix, whatever the case.
      {ProgramArguments(R"(C:\program files\vgs\VGS.EXE -x)", Prefix()), folder},
      {ProgramFileArguments(exe, Prefix()), folder},
      {ProgramArguments(script + " a", Prefix()), tools},
      // A bare name found along PATH, or a Unix program through wine: our
      // own folder, as on Windows (empty: no change of folder).
      {{"run.sh", "a"}, ""},
      {{"wine", "run.sh"}, ""},
      {{"no-such-program"}, ""},
  };
  const std::string path = std::getenv("PATH");
  setenv("PATH", ("/nonexistent:" + tools).c_str(), 1);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args.front() + " " + row.args.back());
    EXPECT_EQ(StartFolder(row.args, Prefix()), row.folder);
  }
  setenv("PATH", path.c_str(), 1);

  // Started, it finds itself there even when named from ours.
  const std::string pwd = dir_.File("pwd.sh", "#!/bin/sh\npwd > \"$1\"\n");
  chmod(pwd.c_str(), 0755);
  fs::create_directory(dir_.Path() + "/elsewhere");
  const fs::path before = fs::current_path();
  fs::current_path(dir_.Path() + "/elsewhere");
  PosixProgramStarter starter(Prefix());
  const std::string marker = dir_.Path() + "/marker";
  starter.Start("../pwd.sh " + marker, 1);
  fs::current_path(before);
  ASSERT_TRUE(testing::XClient::WaitUntil(
      [&] { return fs::exists(marker) && fs::file_size(marker) > 0; }, 5000));
  std::string started;
  std::getline(std::ifstream(marker), started);
  EXPECT_EQ(started, fs::canonical(dir_.Path()).string());
}

TEST(PosixProgramStarterTest, StartsWithoutAShellOrFailsAtOnce) {
  TempDir dir;
  const std::string script = dir.File("run.sh", "#!/bin/sh\necho \"$1\" > \"$2\"\n");
  chmod(script.c_str(), 0755);
  PosixProgramStarter starter(dir.Path() + "/no-prefix");
  const std::string marker = dir.Path() + "/marker";
  starter.Start(script + " \"hello there\" " + marker, 1);
  ASSERT_TRUE(testing::XClient::WaitUntil([&] { return fs::exists(marker) && fs::file_size(marker) > 0; }, 5000));
  std::string text;
  std::getline(std::ifstream(marker), text);
  EXPECT_EQ(text, "hello there");
  EXPECT_THROW(starter.Start(dir.Path() + "/missing.sh", 1), SystemError);
  EXPECT_THROW(starter.Start("", 1), SystemError);
  const std::string notExecutable = dir.File("plain.txt", "text");
  EXPECT_THROW(starter.Start(notExecutable, 1), SystemError);
}

// --- files -----------------------------------------------------------------

TEST(PosixFileFinderTest, MatchesOrdinaryFilesWithoutRegardToCase) {
  TempDir dir;
  PosixFileFinder files;
  EXPECT_EQ(files.FirstMatch(dir.Path(), "*vgs.exe"), "");
  fs::create_directory(dir.Path() + "/folder-vgs.exe");
  dir.File("readme.txt", "");
  dir.File("vgs.exe.bak", "");
  EXPECT_EQ(files.FirstMatch(dir.Path(), "*vgs.exe"), "");
  dir.File("PsxVGS.EXE", "");
  EXPECT_EQ(files.FirstMatch(dir.Path(), "*vgs.exe"), "PsxVGS.EXE");
  EXPECT_THROW(files.FirstMatch(dir.Path() + "/missing", "*vgs.exe"), SystemError);
  EXPECT_THROW(files.FirstMatch(dir.Path() + "/readme.txt", "*"), SystemError);
  EXPECT_EQ(files.JoinPath("/opt/brondel", "vgs.exe"), "/opt/brondel/vgs.exe");
  EXPECT_EQ(files.JoinPath("/", "vgs.exe"), "/vgs.exe");
  EXPECT_EQ(files.ProgramFolder(), fs::canonical("/proc/self/exe").parent_path().string());
}

// --- single instance -------------------------------------------------------

// Runs `body` in a child process and answers its exit status.
template <typename Body>
int InChild(Body body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WEXITSTATUS(status);
}

TEST(PosixInstanceLockTest, SecondCopySeesTheLockUntilTheHolderDies) {
  TempDir dir;
  const std::string path = dir.Path() + "/brondel.lock";
  auto tryLock = [&] { return PosixInstanceLock(path).TryAcquire() ? 1 : 0; };
  {
    PosixInstanceLock first(path);
    ASSERT_TRUE(first.TryAcquire());
    EXPECT_EQ(InChild(tryLock), 0);
  }
  EXPECT_EQ(InChild(tryLock), 1);

  // A holder killed outright frees it too.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    PosixInstanceLock lock(path);
    const char ok = lock.TryAcquire() ? '1' : '0';
    (void)write(ready[1], &ok, 1);
    pause();
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, '1');
  EXPECT_EQ(InChild(tryLock), 0);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(InChild(tryLock), 1);
}

TEST(PosixInstanceLockTest, LockFileIsPerUserRuntimeFolder) {
  setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
  EXPECT_EQ(PosixInstanceLock().Path(), "/run/user/1234/brondel.lock");
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(PosixInstanceLock().Path(), "/tmp/brondel-" + std::to_string(getuid()) + ".lock");
}

TEST(PosixInstanceLockTest, ALinkOrAnotherUsersFileIsRefusedAndSaid) {
  TempDir dir;
  const std::string path = dir.Path() + "/brondel.lock";
  const std::string victim = dir.Path() + "/victim";
  ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
  {
    PosixInstanceLock lock(path);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(lock.TryAcquire());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(lock.Refused());
    EXPECT_EQ(said, "brondel: the lock file " + path +
                        " is a symbolic link; Brondel does not start. Remove it, or set "
                        "XDG_RUNTIME_DIR.\n");
    EXPECT_NE(access(victim.c_str(), F_OK), 0) << "the link was not followed";
  }
  ASSERT_EQ(unlink(path.c_str()), 0);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  close(fd);
  const uid_t other = geteuid() == 0 ? 65534 : 0;
  if (chown(path.c_str(), other, static_cast<gid_t>(-1)) != 0)
    GTEST_SKIP() << "cannot give the file to another user here";
  PosixInstanceLock lock(path);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(lock.TryAcquire());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("is not a file of this user"),
            std::string::npos);
  EXPECT_TRUE(lock.Refused());
}

}  // namespace
}  // namespace brondel
