#pragma once

#include <cstddef>
#include <string_view>

namespace brondel {

// The text without the blanks and tabs around it, and without a carriage
// return at its end (files edited on Windows end their lines with one).
inline std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// The lines of a small text file, one at a time, each trimmed.
class TextLines {
 public:
  explicit TextLines(std::string_view text) : text_(text) {}

  // Sets `line` to the next line; false when the text is used up.
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = TrimBlanks(text_.substr(pos_, end - pos_));
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace brondel
