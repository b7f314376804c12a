#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brondel {

// A macro string is a run of elements: a down event (code 1, key
// character), an up event (code 2, key character) and a delay field ("|",
// decimal milliseconds, "|") that stands before the event it delays.
inline constexpr char kDownMarkCode = 1;
inline constexpr char kUpMarkCode = 2;
inline constexpr char kDelayOpener = '|';
inline constexpr char kAltDelayOpener = '{';  // read, never written
inline constexpr std::size_t kDelayWindow = 10;

void AppendDelayField(std::string& text, std::uint32_t delay);
void AppendEvent(std::string& text, char mark, std::uint8_t keyCode);

struct MacroElement {
  enum class Kind {
    End,         // no characters left
    Press,
    Release,
    Delay,
    OpenDelay,   // a delay field that no "|" closes
    MarkAtEnd,   // a mark as the last character: no key character to read
  };
  Kind kind = Kind::End;
  std::uint8_t key = 0;  // Press, Release
  double delay = 0;      // Delay, OpenDelay
};

// Walks a macro string element by element, by the reader's rules: "|" or
// "{" opens a delay field read from the next 10 characters and closed by the
// next "|"; a mark takes the following character as its key, whatever it
// is; any other character is skipped.
class MacroReader {
 public:
  // `downMark` and `upMark` are the characters compared against; a negative
  // value matches no character.
  MacroReader(std::string_view macro, int downMark, int upMark)
      : macro_(macro), downMark_(downMark), upMark_(upMark) {}

  MacroElement Next();

 private:
  std::string_view macro_;
  int downMark_;
  int upMark_;
  std::size_t pos_ = 0;
};

// The decimal number at the start of `text`: digits, optionally a point and
// a fraction. 0 when `text` starts with neither.
double ReadDelayNumber(std::string_view text);

}  // namespace brondel
