#include "wayland/sway_session.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "support/x_client.h"

extern char** environ;

namespace brondel::testing {

namespace {

std::map<std::string, std::string> ReadEnvFile(const std::string& path) {
  std::map<std::string, std::string> env;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) env[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return env;
}

std::string Tail(const std::string& path, std::size_t lines) {
  std::ifstream in(path);
  std::vector<std::string> all;
  std::string line;
  while (std::getline(in, line)) all.push_back(line);
  std::string text;
  for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
    text += "  " + all[i] + "\n";
  return text;
}

}  // namespace

SwaySession::SwaySession() {
  char name[] = "/tmp/brondel-sway-XXXXXX";
  dir_ = mkdtemp(name);
  chmod(dir_.c_str(), 0755);  // sway's user reads its configuration here
  const std::string run = dir_ + "/run";
  mkdir(run.c_str(), 0700);

  std::vector<std::string> argv;
  if (geteuid() == 0) {
    // NOTE: sway ends at once when started as root.
    const char* user = std::getenv("BRONDEL_SWAY_USER");
    const passwd* account = user != nullptr && *user != '\0' ? getpwnam(user) : nullptr;
    if (account == nullptr || account->pw_uid == 0) {
      failure_ = std::string("sway does not run as root, and BRONDEL_SWAY_USER names ") +
                 (user != nullptr && *user != '\0' ? "no other user (\"" + std::string(user) + "\")"
                                                   : "nobody") +
                 ": scripts/test-wayland makes one and runs these tests";
      return;
    }
    if (chown(run.c_str(), account->pw_uid, account->pw_gid) != 0) {
      failure_ = "cannot give " + run + " to " + user;
      return;
    }
    argv = {"setpriv", "--reuid=" + std::to_string(account->pw_uid),
            "--regid=" + std::to_string(account->pw_gid), "--clear-groups", "--"};
  }
  // NOTE: XWayland lets in the session's own user alone; the tests' X
  // clients (this process, the program, the stand-in) may run as another
  // (root), whom the session's user lets in as one would by hand. The
  // environment is written once that is done: the display is usable then.
  const passwd* tester = getpwuid(geteuid());
  const std::string grant =
      tester != nullptr ? "xhost +si:localuser:" + std::string(tester->pw_name) + " && " : "";
  std::ofstream(dir_ + "/config") << "xwayland enable\n"
                                  << "exec " << grant << "env >" << run << "/env.part && mv "
                                  << run << "/env.part " << run << "/env\n";
  // A clean environment: nothing of the desktop the tests run from.
  const std::vector<std::string> session = {
      "env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + dir_,
      "XDG_RUNTIME_DIR=" + run, "WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
      "WLR_LIBINPUT_NO_DEVICES=1", "sway", "-c", dir_ + "/config"};
  argv.insert(argv.end(), session.begin(), session.end());
  // BRONDEL_SWAY_LOG=FILE keeps sway's debug log there, for a failure to be
  // looked into.
  if (const char* keep = std::getenv("BRONDEL_SWAY_LOG"); keep != nullptr && *keep != '\0') {
    keepLog_ = keep;
    argv.push_back("--debug");
  }
  ChildProcess::Options options;
  options.stderrPath = dir_ + "/sway.log";
  try {
    sway_ = std::make_unique<ChildProcess>(argv, options);
  } catch (const std::exception& error) {
    failure_ = std::string(error.what()) + " (scripts/test-wayland installs sway)";
    return;
  }
  std::map<std::string, std::string> env;
  const bool up = XClient::WaitUntil(
      [&] {
        env = ReadEnvFile(run + "/env");
        return (env.count("WAYLAND_DISPLAY") != 0u && env.count("DISPLAY") != 0u) ||
               !sway_->Running();
      },
      20000);
  if (!up || env.count("DISPLAY") == 0u) {
    failure_ = std::string(up ? "sway ended" : "sway did not come up within 20 s") +
               "; the end of its log:\n" + Tail(options.stderrPath, 15);
    return;
  }
  const std::string& socket = env["WAYLAND_DISPLAY"];
  waylandSocket_ = socket.front() == '/' ? socket : run + "/" + socket;
  xDisplay_ = env["DISPLAY"];
}

SwaySession::~SwaySession() {
  sway_.reset();  // XWayland ends with it
  std::error_code ignored;
  if (!keepLog_.empty())
    std::filesystem::copy_file(dir_ + "/sway.log", keepLog_,
                               std::filesystem::copy_options::overwrite_existing, ignored);
  std::filesystem::remove_all(dir_, ignored);
}

VirtualKeyboard::VirtualKeyboard(const SwaySession& session) {
  // A keyboard that ended makes a write fail, not the test.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string_view(*e).rfind("WAYLAND_DISPLAY=", 0) != 0) envText.emplace_back(*e);
  envText.push_back("WAYLAND_DISPLAY=" + session.WaylandSocket());
  std::vector<char*> envp;
  for (std::string& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::string program = VIRTUAL_KEYBOARD_BINARY;
  char* argv[] = {program.data(), nullptr};
  const int started = posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  toChild_ = in[1];
  fromChild_ = fdopen(out[0], "r");
  if (started != 0) {
    pid_ = -1;
    return;
  }
  char line[256] = {};
  ready_ = std::fgets(line, sizeof line, fromChild_) != nullptr && std::string(line) == "ready\n";
}

VirtualKeyboard::~VirtualKeyboard() {
  // The end of its input: it lets go of what it holds and ends.
  if (toChild_ >= 0) close(toChild_);
  if (fromChild_ != nullptr) std::fclose(fromChild_);
  if (pid_ > 0) {
    int status = 0;
    for (int i = 0; i < 300 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
}

void VirtualKeyboard::Send(const std::string& line) {
  if (!ready_) return;
  const std::string text = line + "\n";
  if (write(toChild_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    ready_ = false;
    return;
  }
  char answer[256] = {};
  if (std::fgets(answer, sizeof answer, fromChild_) == nullptr || std::string(answer) != "ok\n")
    ready_ = false;
}

void VirtualKeyboard::Down(const std::string& keysym) { Send("down " + keysym); }
void VirtualKeyboard::Up(const std::string& keysym) { Send("up " + keysym); }
void VirtualKeyboard::Tap(const std::string& keysym) {
  Down(keysym);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  Up(keysym);
}

void VirtualKeyboard::StartClock() { start_ = std::chrono::steady_clock::now(); }
void VirtualKeyboard::At(int ms) { std::this_thread::sleep_until(start_ + std::chrono::milliseconds(ms)); }

}  // namespace brondel::testing
