#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "macro/tool_state.h"
#include "platform/user_files.h"

namespace brondel {

inline constexpr std::string_view kMacrosFileName = "macros.txt";
inline constexpr std::string_view kSettingsFileName = "settings.ini";
inline constexpr std::int16_t kDefaultAdjustTiming = 300;  // the slider's design value
inline constexpr std::int16_t kMaxAdjustTiming = 5000;

// What the command line asks of this run; it wins over settings.ini and is
// never written to it.
struct StartOptions {
  std::optional<std::int32_t> minKeyTime;
  std::optional<std::string> macrosFile;  // instead of the one in the folder
  bool noSave = false;                    // no file read or written
};

// The choices the minimum key time menu offers, in ticks.
inline constexpr std::int32_t kMinKeyTimeChoices[] = {0, 17, 20, 34, 40, 50, 100};

// settings.ini: what the user set in the window, kept between runs.
struct Settings {
  std::int32_t minKeyTime = kDefaultMinKeyTime;
  bool keepMacros = true;
  std::int16_t adjustTiming = kDefaultAdjustTiming;
  bool operator==(const Settings&) const = default;
};

struct ConfigProblem {
  int line = 0;  // 1-based; 0 for the file as a whole
  std::string reason;
};

std::string FormatSettings(const Settings& settings);
// Reads "Name=value" lines; a bad value keeps the default and is reported,
// unknown names, sections, comments and blank lines are passed over.
Settings ParseSettings(std::string_view text, std::vector<ConfigProblem>& problems);

// Writes `text` to `path` so that the file holds either its old content or
// the whole new one, whatever fails or stops on the way: a temporary file
// beside it, written, flushed to disk, closed, then renamed over it.
// Throws SystemError; the temporary is removed on failure.
void AtomicWrite(UserFiles& files, std::string_view path, std::string_view text);

}  // namespace brondel
