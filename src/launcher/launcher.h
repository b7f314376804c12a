#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_finder.h"
#include "platform/message_dialog.h"
#include "platform/program_starter.h"
#include "platform/registry.h"
#include "platform/window_finder.h"

namespace brondel {

inline constexpr std::string_view kEmulatorTitle = "Connectix Virtual Game Station";
inline constexpr std::string_view kEmulatorPattern = "*vgs.exe";
inline constexpr std::string_view kEmulatorKey =
    "SOFTWARE\\Connectix\\Connectix Virtual Game Station\\General";
inline constexpr std::string_view kEmulatorValue = "Location";
inline constexpr std::string_view kRegCloseFailed = "RegCloseKey Failed: ";
inline constexpr std::uint32_t kRegistryBufferSize = 255;

// The emulator's program in this program's own folder: its full path, or
// empty when no file matches. Throws when the folder cannot be searched.
std::string FindEmulatorInProgramFolder(FileFinder& files);

// The text of a registry value, or empty when it cannot be read. Only a
// failed close is reported, in a message box titled `boxTitle`.
std::string GetRegistryString(Registry& registry, MessageDialog& dialogs,
                              std::string_view boxTitle, std::uint32_t root,
                              std::string_view keyName,
                              std::string_view valueName);

// Brings the running emulator's window back, or starts `emulatorPath` (a
// program file when `pathIsFile`, else a command line) when no emulator
// window exists. A start that fails is shown in a message box titled
// `boxTitle` (the user pressed a button and must not be left thinking it
// worked); every other failing step is skipped. Never throws.
void StartEmulator(const std::string& emulatorPath, bool pathIsFile,
                   WindowFinder& windows, ProgramStarter& programs,
                   MessageDialog& dialogs, std::string_view boxTitle);

}  // namespace brondel
