#include "app/user_config.h"

#include <exception>
#include <memory>

#include "macro/text_lines.h"
#include "platform/skip_on_error.h"

namespace brondel {

namespace {

std::optional<std::int32_t> ParseNumber(std::string_view text, std::int32_t max) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  std::int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

}  // namespace

std::string FormatSettings(const Settings& settings) {
  return "# Brondel's settings, written when they change in the window.\n"
         "[Brondel]\n"
         "MinKeyTime=" + std::to_string(settings.minKeyTime) + "\n"
         "KeepMacros=" + (settings.keepMacros ? "1" : "0") + "\n"
         "AdjustTiming=" + std::to_string(settings.adjustTiming) + "\n";
}

Settings ParseSettings(std::string_view text, std::vector<ConfigProblem>& problems) {
  Settings settings;
  int number = 0;
  TextLines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    ++number;
    if (line.empty() || line.front() == '#' || line.front() == ';' ||
        line.front() == '[')
      continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = TrimBlanks(line.substr(0, equals));
    const std::string_view value = TrimBlanks(line.substr(equals + 1));
    const std::string bad = "bad value \"" + std::string(value.substr(0, 20)) +
                            "\" for " + std::string(name) + ", ";
    if (name == "MinKeyTime") {
      if (const auto ms = ParseNumber(value, kMaxMinKeyTime))
        settings.minKeyTime = *ms;
      else
        problems.push_back({number, bad + "want 0 to " +
                                        std::to_string(kMaxMinKeyTime) + " ms"});
    } else if (name == "KeepMacros") {
      if (value == "0" || value == "1")
        settings.keepMacros = value == "1";
      else
        problems.push_back({number, bad + "want 0 or 1"});
    } else if (name == "AdjustTiming") {
      if (const auto ticks = ParseNumber(value, kMaxAdjustTiming))
        settings.adjustTiming = static_cast<std::int16_t>(*ticks);
      else
        problems.push_back({number, bad + "want 0 to " +
                                        std::to_string(kMaxAdjustTiming) + " ticks"});
    }
  }
  return settings;
}

void AtomicWrite(UserFiles& files, std::string_view path, std::string_view text) {
  const std::string temporary = std::string(path) + ".tmp";
  std::unique_ptr<FileWriter> writer;
  try {
    writer = files.Create(temporary);
    writer->Write(text);
    writer->Flush();
    writer->Close();
    writer.reset();
    files.Rename(temporary, path);
  } catch (...) {
    // The old file is untouched until the rename; only the temporary goes.
    if (writer) SkipOnError([&] { writer->Close(); });
    writer.reset();
    SkipOnError([&] { files.Remove(temporary); });
    throw;
  }
}

}  // namespace brondel
