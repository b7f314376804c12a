#include "launcher/launcher.h"

#include <array>
#include <exception>
#include <optional>
#include <string>

#include "platform/skip_on_error.h"

namespace brondel {

std::string FindEmulatorInProgramFolder(FileFinder& files) {
  const std::string folder = files.ProgramFolder();
  const std::string name = files.FirstMatch(folder, kEmulatorPattern);
  if (name.empty()) return {};
  // By its full path: a bare name would be looked for from whatever folder
  // the program was started in.
  return files.JoinPath(folder, name);
}

std::string GetRegistryString(Registry& registry, MessageDialog& dialogs,
                              std::string_view boxTitle, std::uint32_t root,
                              std::string_view keyName,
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
                 kMessageExclamation, boxTitle);
  }
  return result;
}

void StartEmulator(const std::string& emulatorPath, bool pathIsFile,
                   WindowFinder& windows, ProgramStarter& programs,
                   MessageDialog& dialogs, std::string_view boxTitle) {
  NativeWindow window = 0;
  // Why no window could be looked for at all (a Wayland desktop without
  // XWayland has no window list to search); nothing when one could.
  std::optional<std::string> cannotLook;
  try {
    window = windows.FindTopLevel(kEmulatorTitle);
  } catch (const std::exception& error) {
    cannotLook = error.what();
  } catch (...) {
    cannotLook = "";
  }
  if (window != 0) {
    // By title again, not by the handle found: how a window comes back is
    // the system's business.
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
    if (cannotLook) {
      // Started, but the next click cannot find it either: said, so that
      // a second copy is not a surprise.
      std::string text =
          "The emulator was started. Brondel cannot bring a window forward on this "
          "desktop";
      if (!cannotLook->empty()) text += " (" + *cannotLook + ")";
      text += ", so the start button starts it again each time.";
      SkipOnError([&] { dialogs.Show(text, kMessageInformation, boxTitle); });
    }
  } catch (const std::exception& error) {
    SkipOnError([&] { dialogs.Show(error.what(), kMessageExclamation, boxTitle); });
  } catch (...) {
    // Nothing to tell the user.
  }
}

}  // namespace brondel
