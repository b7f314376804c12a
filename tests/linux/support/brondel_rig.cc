#include "brondel_rig.h"

#include <X11/extensions/XTest.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace brondel::testing {

namespace {

constexpr char kBrondelTitle[] = "Brondel Player [Experimental]";

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, '\t')) fields.push_back(field);
  return fields;
}

}  // namespace

BrondelRig::BrondelRig(Desktop desktop) {
  char name[] = "/tmp/brondel-e2e-XXXXXX";
  tempDir_ = mkdtemp(name);
  server_ = std::make_unique<XvfbServer>();
  displayName_ = server_->Name();
  client_ = std::make_unique<XClient>(displayName_);
  if (desktop == Desktop::Openbox)
    windowManager_ = std::make_unique<WindowManager>(displayName_, tempDir_ + "/home");
}

BrondelRig::BrondelRig(const std::string& displayName, std::map<std::string, std::string> env)
    : extraEnv_(std::move(env)), displayName_(displayName) {
  char name[] = "/tmp/brondel-e2e-XXXXXX";
  tempDir_ = mkdtemp(name);
  client_ = std::make_unique<XClient>(displayName_);
}

BrondelRig::~BrondelRig() {
  processes_.clear();  // ends them
  windowManager_.reset();
  client_.reset();
  server_.reset();
  std::filesystem::remove_all(tempDir_);
}

std::map<std::string, std::string> BrondelRig::Env() const {
  std::map<std::string, std::string> env = extraEnv_;
  env.merge(std::map<std::string, std::string>{{"DISPLAY", displayName_},
          {"XDG_RUNTIME_DIR", tempDir_},
          // Its own settings and macros: never the developer's.
          {"XDG_CONFIG_HOME", tempDir_ + "/config"},
          {"WINEPREFIX", tempDir_ + "/no-wine"},
          {"QT_QPA_PLATFORM", "xcb"},
          // On the private server, whatever desktop the tests run from: a
          // Wayland session's notice (and its box) would stand in the way.
          {"WAYLAND_DISPLAY", ""},
          {"XDG_SESSION_TYPE", ""},
          // Under the sanitizer build: what Qt and fontconfig keep until exit
          // is not ours to report.
          {"ASAN_OPTIONS", "detect_leaks=0"},
          {"BRONDEL_WIDGET_DUMP", tempDir_ + "/widgets.txt"}});
  return env;
}

std::string BrondelRig::Binary() {
  // NOTE: BRONDEL_TEST_BINARY runs the tests against another build, e.g.
  // an older one, to see a test fail before its fix.
  const char* other = std::getenv("BRONDEL_TEST_BINARY");
  return other != nullptr && *other != '\0' ? other : BRONDEL_BINARY;
}

std::vector<std::string> BrondelRig::Argv(const std::string& binary) const {
  std::vector<std::string> argv{binary.empty() ? Binary() : binary};
  argv.insert(argv.end(), args_.begin(), args_.end());
  return argv;
}

void BrondelRig::LaunchBrondel(const std::string& binary, const std::string& workingDir) {
  ChildProcess::Options options;
  options.env = Env();
  options.workingDir = workingDir;
  options.stdoutPath = tempDir_ + "/brondel.out";
  options.stderrPath = ErrorsPath();
  processes_.push_back(std::make_unique<ChildProcess>(Argv(binary), options));
  brondel_ = processes_.back().get();
}

bool BrondelRig::StartBrondel(const std::string& binary, const std::string& workingDir) {
  LaunchBrondel(binary, workingDir);
  const bool shown = XClient::WaitUntil(
      [&] {
        brondelWindow_ = client_->FindWindow(kBrondelTitle);
        return brondelWindow_ != 0 && client_->Viewable(brondelWindow_) &&
               !Widgets().empty();
      },
      15000);
  return shown;
}

int BrondelRig::RunSecondBrondel(int timeoutMs) {
  ChildProcess::Options options;
  options.env = Env();
  options.env["BRONDEL_WIDGET_DUMP"] = tempDir_ + "/second-widgets.txt";
  ChildProcess second(Argv(""), options);
  const auto status = second.WaitFor(timeoutMs);
  return status ? *status : -1;
}

int BrondelRig::RunToEnd(const std::vector<std::string>& args, int timeoutMs,
                         std::string& errors) {
  ChildProcess::Options options;
  options.env = Env();
  options.stderrPath = tempDir_ + "/run.err";
  std::vector<std::string> argv{Binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  int status = -1;
  {
    ChildProcess run(argv, options);
    if (const auto ended = run.WaitFor(timeoutMs)) status = *ended;
  }
  std::ifstream in(options.stderrPath, std::ios::binary);
  errors.assign(std::istreambuf_iterator<char>(in), {});
  return status;
}

bool BrondelRig::StartStandIn() {
  ChildProcess::Options options;
  options.env = Env();
  options.stdoutPath = tempDir_ + "/stand-in.log";
  processes_.push_back(std::make_unique<ChildProcess>(
      std::vector<std::string>{STAND_IN_BINARY}, options));
  return XClient::WaitUntil(
      [&] {
        std::ifstream log(options.stdoutPath);
        std::string word;
        if (!(log >> word >> standInWindow_) || word != "ready") return false;
        return client_->FocusWindow() == standInWindow_;
      },
      10000);
}

std::vector<LoggedKey> BrondelRig::StandInLog() const {
  std::vector<LoggedKey> keys;
  std::ifstream log(tempDir_ + "/stand-in.log");
  std::string kind;
  while (log >> kind) {
    if (kind == "ready") {
      std::string rest;
      std::getline(log, rest);
      continue;
    }
    LoggedKey key{kind == "press", 0, "", 0};
    log >> key.keyCode >> key.keysym >> key.time;
    keys.push_back(key);
  }
  return keys;
}

std::vector<std::vector<std::string>> BrondelRig::Widgets() const {
  std::vector<std::vector<std::string>> rows;
  std::ifstream dump(tempDir_ + "/widgets.txt");
  std::string line;
  while (std::getline(dump, line)) rows.push_back(SplitTabs(line));
  return rows;
}

std::string BrondelRig::WidgetText(const std::string& name) const {
  for (const auto& row : Widgets())
    if (row.size() > 6 && row[0] == name) return row[6];
  return "";
}

void BrondelRig::FocusBrondel() {
  XSetInputFocus(client_->Get(), brondelWindow_, RevertToParent, CurrentTime);
  XSync(client_->Get(), False);
}

bool BrondelRig::StopBrondel() {
  if (brondel_ == nullptr) return false;
  kill(brondel_->Pid(), SIGTERM);
  const bool ended = brondel_->WaitFor(10000).has_value();
  brondel_ = nullptr;
  return ended && XClient::WaitUntil(
                      [&] { return client_->FindWindow(kBrondelTitle) == 0; }, 5000);
}

std::optional<int> BrondelRig::SignalBrondel(int signal, int timeoutMs) {
  if (brondel_ == nullptr) return std::nullopt;
  kill(brondel_->Pid(), signal);
  return brondel_->WaitFor(timeoutMs);
}

std::optional<int> BrondelRig::CloseBrondelWindow(int timeoutMs) {
  if (brondel_ == nullptr) return std::nullopt;
  Display* display = client_->Get();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = brondelWindow_;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, brondelWindow_, False, NoEventMask, &event);
  XSync(display, False);
  return brondel_->WaitFor(timeoutMs);
}

void BrondelRig::RightClickBrondel(int x, int y) {
  Display* display = client_->Get();
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(display, brondelWindow_, DefaultRootWindow(display), x, y, &rootX,
                        &rootY, &child);
  XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
  XTestFakeButtonEvent(display, 3, True, CurrentTime);
  XTestFakeButtonEvent(display, 3, False, 50);
  XFlush(display);
}

void BrondelRig::PressShiftF5() {
  XClient& c = *client_;
  c.StartClock();
  c.Down("Shift_L");
  c.At(60);
  c.Down("F5");
  c.At(160);
  c.Up("F5");
  c.At(220);
  c.Up("Shift_L");
}

void BrondelRig::RecordAHeldOneSecond() {
  PressShiftF5();
  XClient& c = *client_;
  c.At(400);
  c.Down("a");
  c.At(1400);
  c.Up("a");
  c.At(1700);
  c.Down("F5");
  c.At(1800);
  c.Up("F5");
}

long FirstHoldOfA(const std::vector<LoggedKey>& log, std::size_t from) {
  long press = -1;
  for (std::size_t i = from; i < log.size(); ++i) {
    if (log[i].keysym != "a") continue;
    if (log[i].press && press < 0) press = static_cast<long>(log[i].time);
    if (!log[i].press && press >= 0) return static_cast<long>(log[i].time) - press;
  }
  return -1;
}

long BrondelRig::RecordedHoldMs() const { return FirstHoldOfA(StandInLog()); }

}  // namespace brondel::testing
