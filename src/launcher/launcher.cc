#include "launcher/launcher.h"

#include <array>
#include <exception>

#include "app/form_layout.h"
#include "platform/skip_on_error.h"

namespace brondel {

namespace {

struct Key {
  std::uint8_t virtualKey;
  std::uint8_t scanCode;
};
constexpr Key kAlt{18, 56};
constexpr Key kSpace{32, 57};
constexpr Key kR{82, 19};

void Press(KeyInjector& injector, Key key) {
  injector.SendKey(key.virtualKey, key.scanCode, 0);
}
void Release(KeyInjector& injector, Key key) {
  injector.SendKey(key.virtualKey, key.scanCode, kKeyEventKeyUp);
}

}  // namespace

std::string QuoteArgument(std::string_view path) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : path) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

std::string FindEmulatorInProgramFolder(FileFinder& files) {
  const std::string folder = files.ProgramFolder();
  const std::string name = files.FirstMatch(folder, kEmulatorPattern);
  if (name.empty()) return {};
  // By its full path: a bare name would be looked for from whatever folder
  // the program was started in.
  return files.JoinPath(folder, name);
}

std::string GetRegistryString(Registry& registry, MessageDialog& dialogs,
                              std::uint32_t root, std::string_view keyName,
                              std::string_view valueName) {
  std::string result;
  RegistryKey key = 0;
  if (registry.Open(root, keyName, key) != kRegistrySuccess) return result;

  std::array<char, kRegistryBufferSize> buffer;
  buffer.fill(' ');
  std::uint32_t size = kRegistryBufferSize;
  if (registry.Query(key, valueName, buffer, size) == kRegistrySuccess &&
      size >= 2 && size <= kRegistryBufferSize) {
    // The stored text without its terminating zero.
    result.assign(buffer.data(), size - 1);
  }
  if (registry.Close(key) != kRegistrySuccess) {
    dialogs.Show(std::string(kRegCloseFailed) + std::string(keyName),
                 kMessageExclamation, kAppTitle);
  }
  return result;
}

void SendRestoreKeys(KeyInjector& injector) {
  // Keys pressed and not yet let go, so that a failing event leaves none of
  // them held.
  std::array<Key, 2> held{};
  std::size_t count = 0;
  const auto press = [&](Key key) {
    held[count++] = key;
    Press(injector, key);
  };
  const auto release = [&](Key key) {
    Release(injector, key);
    --count;
  };
  try {
    press(kAlt);
    press(kSpace);
    release(kSpace);
    release(kAlt);
    press(kR);
    release(kR);
  } catch (...) {
    while (count > 0) {
      const Key key = held[--count];
      SkipOnError([&] { Release(injector, key); });
    }
    throw;
  }
}

void StartEmulator(const std::string& emulatorPath, bool pathIsFile,
                   WindowFinder& windows, ProgramStarter& programs,
                   MessageDialog& dialogs) {
  NativeWindow window = 0;
  SkipOnError([&] { window = windows.FindTopLevel(kEmulatorTitle); });
  if (window != 0) {
    // By title again, not by the handle found: how a window comes back is
    // the system's business (on Windows, keys to whatever window is active).
    SkipOnError([&] { windows.RestoreByTitle(kEmulatorTitle); });
    return;
  }
  if (emulatorPath.empty()) return;
  try {
    if (pathIsFile) {
      programs.StartFile(emulatorPath, kShowNormalFocus);
    } else {
      programs.Start(emulatorPath, kShowNormalFocus);
    }
  } catch (const std::exception& error) {
    SkipOnError([&] { dialogs.Show(error.what(), kMessageExclamation, kAppTitle); });
  } catch (...) {
    // Nothing to tell the user.
  }
}

}  // namespace brondel
