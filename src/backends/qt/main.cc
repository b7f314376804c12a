// The Linux program: the X11 or the device backend's keyboard, the other
// X11 and POSIX services, the Qt services and the window.
#include <QApplication>
#include <QFont>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/form_layout.h"
#include "app/input_choice.h"
#include "app/user_config.h"
#include "app/wayland_notice.h"
#include "platform/platform.h"
#include "platform/polling_keyboard_source.h"
#include "platform/skip_on_error.h"
#include "backends/qt/qt_form_brondel.h"
#include "backends/qt/qt_message_dialog.h"
#include "backends/qt/qt_url_opener.h"
#include "backends/evdev/evdev_key_injector.h"
#include "backends/evdev/evdev_keyboard_source.h"
#include "backends/evdev/evdev_keyboard_state_table.h"
#include "backends/evdev/evdev_session.h"
#include "backends/x11/posix_end_signals.h"
#include "backends/x11/posix_file_finder.h"
#include "backends/x11/posix_instance_lock.h"
#include "backends/x11/posix_program_starter.h"
#include "backends/x11/posix_tick_clock.h"
#include "backends/x11/posix_user_files.h"
#include "backends/x11/wine_registry.h"
#include "backends/x11/x11_beeper.h"
#include "backends/x11/x11_key_injector.h"
#include "backends/x11/x11_keyboard_source.h"
#include "backends/x11/x11_keyboard_state_table.h"
#include "backends/x11/x11_session.h"
#include "backends/x11/x11_window_finder.h"

namespace brondel {
namespace {

std::string SettingsPath() {
  std::string path;
  SkipOnError([&] {
    path = PosixUserFiles().ConfigFolder() + "/" + std::string(kSettingsFileName);
  });
  return path;
}

// settings.ini's Input, when the file is there and says it; auto otherwise.
// A bad value is the window's to report, as every other one.
InputBackend InputOfSettings() {
  InputBackend input = InputBackend::Auto;
  SkipOnError([&] {
    PosixUserFiles files;
    const std::string path = SettingsPath();
    if (path.empty() || files.Kind(path) != PathKind::Regular) return;
    if (const auto text = files.Read(path, kSettingsFileMaxBytes)) {
      std::vector<ConfigProblem> problems;
      input = ParseSettings(*text, problems).input;
    }
  });
  return input;
}

// Shows `text` in a box, for a start that ends before the window: on the
// X display if there is one (XWayland's in most Wayland sessions), else
// on the Wayland display; with neither, standard error was all.
void SayInABoxBeforeTheWindow(char** argv, const std::string& text) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    if (X11Session probe; probe.IsOpen()) {
      setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
      const char* wayland = std::getenv("WAYLAND_DISPLAY");
      if (wayland == nullptr || *wayland == '\0') return;
    }
  }
  int qtArgc = argv[0] != nullptr ? 1 : 0;
  QApplication app(qtArgc, argv);
  QtMessageDialog dialogs;
  SkipOnError([&] { dialogs.Show(text, kMessageExclamation, MainForm().title); });
}

// Whether keys are seen and sent only while an X11 window (XWayland's,
// Wine's) has the focus: a Wayland session on the X11 backend. The user is
// told so at start.
bool SeesOnlyX11Windows(bool waylandSession, const InputChoice& input) {
  return waylandSession && input.backend == InputBackend::X11;
}

int Run(int argc, char** argv, AbortRequest& endRequest, PosixEndSignals& endSignals) {
  // Before the display is opened: --help, --version and a bad option need
  // none.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const CommandLine commandLine = ParseCommandLine(args);
  switch (commandLine.action) {
    case CommandLineAction::Help:
    case CommandLineAction::Version:
      std::printf("%s\n", commandLine.text.c_str());
      return 0;
    case CommandLineAction::Error:
      std::fprintf(stderr, "brondel: %s\n", commandLine.text.c_str());
      return 2;
    case CommandLineAction::Run:
      break;
  }
  CommandLineOptions options = commandLine.options;
  if (options.macrosFile) {
    // A full name, so that it stays right when the working folder changes
    // and is what the editor gets to open. Built from the bytes given: a
    // name need not be UTF-8 on Linux.
    if (options.macrosFile->front() != '/') {
      std::vector<char> here(4096);
      while (getcwd(here.data(), here.size()) == nullptr && errno == ERANGE)
        here.resize(here.size() * 2);
      if (here[0] == '/') options.macrosFile = std::string(here.data()) + "/" + *options.macrosFile;
    }
    PosixUserFiles look;
    if (const auto refused = RefuseMacrosFile(look, *options.macrosFile, "/")) {
      std::fprintf(stderr, "brondel: %s\n", refused->c_str());
      return 2;
    }
  }

  // A second copy ends here, before anything of the keyboard is opened or
  // made: choosing the input opens the devices, and the device backend
  // makes a virtual keyboard. The window's load asks the lock again and
  // finds it held by this copy.
  PosixInstanceLock instanceLock;
  bool alone = true;
  SkipOnError([&] { alone = instanceLock.TryAcquire(); });
  if (!alone) return instanceLock.Refused() ? 1 : 0;

  // How keys are read and sent, chosen once: --input, else settings.ini's
  // Input (not read with --no-save), else by the session.
  const InputBackend asked =
      options.input ? *options.input : options.noSave ? InputBackend::Auto : InputOfSettings();
  const auto env = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string_view(value != nullptr ? value : "");
  };
  const bool wayland = IsWaylandSession(env("WAYLAND_DISPLAY"), env("XDG_SESSION_TYPE"));
  const InputChoice input = ChooseInput(asked, wayland, [] { return EvdevRefusal(); });
  if (!input.error.empty()) {
    std::fprintf(stderr, "brondel: %s\n", input.error.c_str());
    // Asked for by settings.ini, the program may have been started from the
    // desktop, where standard error goes nowhere: a box says it too. (An
    // option was typed where its line shows.)
    if (!options.input)
      SayInABoxBeforeTheWindow(argv, "Brondel cannot start: " + input.error + ".\n\nInput=evdev in " +
                                         SettingsPath() +
                                         " asks for them; with Input=auto Brondel uses them only "
                                         "where they can be opened, and X11 otherwise.");
    return 2;
  }
  const bool devices = input.backend == InputBackend::Evdev;

  // NOTE: on the X11 backend the keys are read and sent through X; under a
  // Wayland session the window must be an XWayland one too, or its own id
  // would mean nothing. The device backend needs no display of its own:
  // Qt picks the session's (the beeper and the start button's window
  // search use X when there is one).
  if (!devices && std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "xcb", 1);
  X11Session session;
  // The device backend reads and sends keys without a display, but the
  // window needs one: where there is none (the console, a remote shell)
  // the toolkit would abort, its virtual keyboard made. Said as on X11.
  if (devices && env("QT_QPA_PLATFORM").empty() && env("WAYLAND_DISPLAY").empty() &&
      !session.IsOpen()) {
    std::fprintf(stderr,
                 "brondel: no display to run the window on (no Wayland display, and "
                 "DISPLAY is \"%s\").\n",
                 std::string(env("DISPLAY")).c_str());
    return 1;
  }
  if (!devices && !session.IsOpen()) {
    std::fprintf(stderr, "brondel: no X display to run on (DISPLAY is \"%s\").\n",
                 std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "");
    if (!input.devicesRefused.empty())
      std::fprintf(stderr, "brondel: nor the kernel's input devices: %s\n",
                   input.devicesRefused.c_str());
    return 1;
  }
  // Every argument was ours; Qt sees none of them.
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication app(qtArgc, argv);
  QApplication::setApplicationName(QStringLiteral("Brondel"));
  QApplication::setDesktopFileName(QStringLiteral("brondel"));
  // NOTE: the window is a tool window, which Qt does not count as a last
  // window: closing a message box that has no parent (none is active) would
  // end the program. The window ends the loop itself when it closes.
  QApplication::setQuitOnLastWindowClosed(false);
  // The control boxes were laid out for an 8-point Windows UI font; the
  // usual 9- or 10-point Linux default would not fit into them.
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                    QStringLiteral("Helvetica"), font.family()});
  font.setPointSizeF(8);
  QApplication::setFont(font);

  X11KeyboardSource x11Keyboard(session);
  X11KeyInjector x11Injector(session);
  X11KeyboardStateTable x11KeyStates(session);
  // The session's terminal, for telling a switch to another session.
  EvdevSession evdevSession(devices ? SessionVtOf(env("XDG_VTNR")) : std::nullopt);
  EvdevKeyboardSource evdevKeyboard;
  EvdevKeyInjector evdevInjector;
  evdevKeyboard.FollowSession(&evdevSession);
  evdevInjector.FollowSession(&evdevSession);
  EvdevKeyboardStateTable evdevKeyStates(evdevKeyboard);
  if (devices) {
    // Made now and waited for: a keyboard used the moment it is made
    // loses its first keys.
    try {
      evdevInjector.Create();
    } catch (const SystemError& error) {
      std::fprintf(stderr, "brondel: the kernel's input devices cannot be used: %s\n",
                   error.what());
      return 2;
    }
  }
  KeyboardSource& keyboard =
      devices ? static_cast<KeyboardSource&>(evdevKeyboard) : x11Keyboard;
  KeyInjector& injector = devices ? static_cast<KeyInjector&>(evdevInjector) : x11Injector;
  KeyboardStateTable& keyStates =
      devices ? static_cast<KeyboardStateTable&>(evdevKeyStates) : x11KeyStates;
  PollingKeyboardSource pollingKeyboard(keyboard);
  const char* poll = std::getenv("BRONDEL_POLL_WITHOUT_PAUSE");
  const bool polling = poll != nullptr && std::string(poll) == "1";
  PosixTickClock clock;
  X11Beeper beeper(session);
  QtMessageDialog dialogs;
  // NOTE: the finder's round trips read whatever the server sends meanwhile
  // into its connection's queue. On the keyboard's connection a key event
  // stranded there would wake no rest (its descriptor stays quiet): an
  // F-key pressed during the start button's search would be seen only at
  // its release. A connection of its own keeps the two apart.
  X11Session finderSession;
  X11WindowFinder windows(finderSession);
  PosixProgramStarter programs;
  PosixFileFinder files;
  WineRegistry registry;
  QtUrlOpener urls;
  PosixUserFiles userFiles;
  KeyboardSource& keys = polling ? static_cast<KeyboardSource&>(pollingKeyboard)
                                 : keyboard;
  x11Keyboard.WakeOn(endSignals.WakeFd());
  evdevKeyboard.WakeOn(endSignals.WakeFd());
  const Platform platform{keys,     injector, clock,    keyStates,
                          beeper,   dialogs,  windows,  programs,
                          files,    registry, urls,     instanceLock,
                          userFiles, endRequest};

  QtFormBrondel window(platform);
  StartOptions start{options.minKeyTime, options.macrosFile, options.noSave};
  // On the X11 backend under Wayland the keys reach X11 windows only: the
  // window says so.
  start.waylandOnX11 = SeesOnlyX11Windows(wayland, input);
  window.Logic().SetStartOptions(std::move(start));
  // Before the load: a box it opens (a line that does not read, a file kept
  // aside) must not hold off a signal, with the locks held meanwhile.
  window.EndOnRequest(endSignals.WakeFd(), endRequest);
  if (!window.Load()) return instanceLock.Refused() ? 1 : 0;  // another copy runs
  if (endRequest.Raised()) {
    // Ended while a start-up box was open: unloaded as on a close.
    window.close();
    return 0;
  }
  // The rest sleeps on the real device, the polling one's included.
  KeyboardSource& resting = keyboard;
  window.RestWhileIdle(
      resting.WakeFd(), [&resting] { return resting.KeyDownOrPending(); },
      [&resting] {
        // The window paints itself while resting: look past exposures.
        WaitEnd end = WaitEnd::WindowNeedsPaint;
        while (end == WaitEnd::WindowNeedsPaint) end = resting.WaitForChange(0);
        return end == WaitEnd::KeysMayHaveChanged;
      });
  window.show();
  const int code = QApplication::exec();
  // Ended from outside: the window closes as on its close box (the slider
  // is kept); after a close by the user this does nothing more.
  window.close();
  return code;
}

}  // namespace
}  // namespace brondel

int main(int argc, char** argv) {
  using namespace brondel;
  // A message to a standard error nobody reads any more is lost, not fatal.
  std::signal(SIGPIPE, SIG_IGN);
  // First of all: a signal during start-up still ends the program in order.
  AbortRequest endRequest;
  PosixEndSignals endSignals(endRequest);
  const int code = Run(argc, argv, endRequest, endSignals);
  // Everything is given back by now: end as the signal asked, if one did.
  endSignals.EndBySignal();
  return code;
}
