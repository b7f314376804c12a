// libFuzzer target: any bytes as the macros file and as settings.ini. The
// readers never crash; what they give is bounded by the input's size; and
// what loads saves and loads back to the same slots and settings, with the
// file's other lines kept, whichever slots were recorded anew since. Any
// property broken aborts, which libFuzzer reports with the input.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/user_config.h"
#include "macro/macros_file.h"

namespace brondel::fuzz {
namespace {

void Check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

std::size_t LineCount(std::string_view text) {
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n';
  return lines;
}

void MacrosFile(std::string_view text, std::uint16_t renewedBits) {
  const ParsedMacrosFile parsed = ParseMacrosFile(text);
  Check(parsed.problems.size() <= kMacrosFileProblemsKept, "problems kept are bounded");
  Check(parsed.problems.size() <= parsed.problemCount, "problems counted");
  Check(parsed.layout.size() <= LineCount(text), "one layout entry per line at most");
  if (!parsed.recognised) return;
  std::size_t held = 0;
  for (const std::string& slot : parsed.macros) held += slot.size();
  Check(held <= text.size(), "slots no larger than the text they came from");

  // Saved as it was read, then with some slots recorded anew (same content,
  // which is what the property can know), and as a new file.
  std::array<bool, kSlotCount> renewed{};
  for (std::size_t i = 0; i < renewed.size(); ++i) renewed[i] = ((renewedBits >> i) & 1) != 0;
  for (const std::array<bool, kSlotCount>& which : {std::array<bool, kSlotCount>{}, renewed}) {
    std::vector<MacrosFileLine> layout;
    const std::string saved =
        FormatMacrosFile(parsed.macros, parsed.modes, parsed.layout, which, &layout);
    Check(saved.size() <= 4 * text.size() + 1024, "a save is bounded by what was read");
    const ParsedMacrosFile again = ParseMacrosFile(saved);
    Check(again.recognised, "a saved file is a macros file");
    Check(again.macros == parsed.macros, "a save loads back to the same slots");
    Check(again.modes == parsed.modes, "...and the same play modes");
    Check(again.layout == layout, "the layout a save gives is the saved file's");
    Check(FormatMacrosFile(again.macros, again.modes, again.layout, {}) == saved,
          "saving what was saved changes nothing");
  }
  const ParsedMacrosFile fresh = ParseMacrosFile(FormatMacrosFile(parsed.macros, parsed.modes));
  Check(fresh.macros == parsed.macros && fresh.modes == parsed.modes && fresh.problemCount == 0,
        "a new file holds the slots and nothing that does not read");
}

void SettingsFile(std::string_view text) {
  std::vector<ConfigProblem> problems;
  const Settings settings = ParseSettings(text, problems);
  Check(problems.size() <= LineCount(text), "one problem per line at most");
  for (const std::string_view previous : {text, std::string_view()}) {
    const std::string saved = FormatSettings(settings, previous);
    Check(saved.size() <= 2 * text.size() + 1024, "a save is bounded by what was read");
    std::vector<ConfigProblem> again;
    Check(ParseSettings(saved, again) == settings, "a save loads back to the same settings");
    Check(again.empty(), "a saved file has no bad value");
  }
}

}  // namespace
}  // namespace brondel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first two bytes choose the slots recorded anew; all of it is read as
  // both files.
  std::uint16_t renewed = 0;
  if (size >= 2) renewed = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  brondel::fuzz::MacrosFile(text.substr(size >= 2 ? 2 : 0), renewed);
  brondel::fuzz::SettingsFile(text);
  return 0;
}
