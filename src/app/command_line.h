#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/user_config.h"

namespace brondel {

// What the command line sets; an option left out keeps the program's own
// default.
struct CommandLineOptions {
  std::optional<std::int32_t> minKeyTime;  // --min-key-time MS (0..1000)
  std::optional<std::string> macrosFile;   // --macros FILE
  bool noSave = false;                     // --no-save
  std::optional<InputBackend> input;       // --input auto|x11|evdev (Linux)
};

enum class CommandLineAction { Run, Help, Version, Error };

struct CommandLine {
  CommandLineAction action = CommandLineAction::Run;
  CommandLineOptions options;
  // The help text, the version line, or the one-line error, each without a
  // newline at its end; empty to run.
  std::string text;
};

// Reads the arguments after the program's name, left to right. An option's
// value follows it as the next argument or after "=" ("--macros=FILE").
// --help and --version answer at once; the first bad argument is the error.
// The caller prints `text` and exits with 0 (Help, Version) or 2 (Error)
// without opening a window.
CommandLine ParseCommandLine(std::span<const std::string> args);

}  // namespace brondel
