#include "macro/macro_format.h"

namespace brondel {

void AppendDelayField(std::string& text, std::uint32_t delay) {
  // Decimal digits by hand: std::to_string would allocate a temporary.
  char digits[10];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + delay % 10);
    delay /= 10;
  } while (delay != 0);
  text.push_back(kDelayOpener);
  while (count > 0) text.push_back(digits[--count]);
  text.push_back(kDelayOpener);
}

void AppendEvent(std::string& text, char mark, std::uint8_t keyCode) {
  text.push_back(mark);
  text.push_back(static_cast<char>(keyCode));
}

double ReadDelayNumber(std::string_view text) {
  double value = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      value += (text[i] - '0') * scale;
      scale /= 10;
    }
  }
  return value;
}

MacroElement MacroReader::Next() {
  while (pos_ < macro_.size()) {
    const char c = macro_[pos_];
    const int code = static_cast<unsigned char>(c);
    if (c == kDelayOpener || c == kAltDelayOpener) {
      MacroElement element;
      element.delay = ReadDelayNumber(macro_.substr(pos_ + 1, kDelayWindow));
      const std::size_t closer = macro_.find(kDelayOpener, pos_ + 1);
      if (closer == std::string_view::npos) {
        pos_ = macro_.size();
        element.kind = MacroElement::Kind::OpenDelay;
        return element;
      }
      pos_ = closer + 1;
      element.kind = MacroElement::Kind::Delay;
      return element;
    }
    if (code == downMark_ || code == upMark_) {
      MacroElement element;
      if (pos_ + 1 >= macro_.size()) {
        pos_ = macro_.size();
        element.kind = MacroElement::Kind::MarkAtEnd;
        return element;
      }
      element.kind = code == downMark_ ? MacroElement::Kind::Press
                                       : MacroElement::Kind::Release;
      element.key = static_cast<std::uint8_t>(macro_[pos_ + 1]);
      pos_ += 2;
      return element;
    }
    ++pos_;  // belongs to no element
  }
  return MacroElement{};
}

}  // namespace brondel
