#include <cctype>
#include <cstdint>
#include <optional>

#include "backends/x11/wine_registry.h"

namespace brondel {

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

namespace {

void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted string at text[pos] ('"' there), with Wine's escapes; pos ends
// after the closing quote. Nothing when the string is not closed.
std::optional<std::string> Unquote(std::string_view text, std::size_t& pos) {
  if (pos >= text.size() || text[pos] != '"') return std::nullopt;
  std::string out;
  for (++pos; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '"') {
      ++pos;
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++pos >= text.size()) return std::nullopt;
    const char e = text[pos];
    switch (e) {
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'e': out += '\x1b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case '0': case '1': case '2': case '3':
      case '4': case '5': case '6': case '7': {
        // NOTE: wineserver writes characters below a space that have no
        // letter escape in octal, three digits when a digit follows.
        std::uint32_t value = static_cast<std::uint32_t>(e - '0');
        for (int digits = 1; digits < 3 && pos + 1 < text.size() &&
                             text[pos + 1] >= '0' && text[pos + 1] <= '7';
             ++digits)
          value = value * 8 + static_cast<std::uint32_t>(text[++pos] - '0');
        AppendUtf8(out, value);
        break;
      }
      case 'x': {
        std::uint32_t value = 0;
        int digits = 0;
        while (digits < 4 && pos + 1 < text.size() &&
               HexDigit(text[pos + 1]) >= 0) {
          value = value * 16 + static_cast<std::uint32_t>(HexDigit(text[++pos]));
          ++digits;
        }
        if (digits == 0) return std::nullopt;
        AppendUtf8(out, value);
        break;
      }
      default: out += e; break;  // \\ and \" and anything else: itself
    }
  }
  return std::nullopt;
}

// "hex:01,02,..." bytes; nothing when a byte is not two hex digits.
std::optional<std::string> HexBytes(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos >= text.size()) break;
    if (pos + 1 >= text.size()) return std::nullopt;
    const int high = HexDigit(text[pos]), low = HexDigit(text[pos + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    pos += 2;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos < text.size() && text[pos] != ',') return std::nullopt;
    ++pos;
  }
  return out;
}

// UTF-16LE text as the "A" calls return it (here: UTF-8): every unit, zeros
// too. NOTE: wineserver writes a string this way when it does not end in
// its zero (an empty one too), and then none is added.
std::string Utf16ToText(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const std::uint32_t unit =
        static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) |
        static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    AppendUtf8(out, unit);
  }
  return out;
}

// The data part of a value line (after "="); nothing when it is unreadable.
std::optional<std::string> ParseData(std::string_view data) {
  std::size_t pos = 0;
  if (data.starts_with("\"")) {
    auto text = Unquote(data, pos);
    if (!text) return std::nullopt;
    return *text + '\0';
  }
  if (data.starts_with("str(")) {
    pos = data.find("):");
    if (pos == std::string_view::npos) return std::nullopt;
    pos += 2;
    auto text = Unquote(data, pos);
    if (!text) return std::nullopt;
    return *text + '\0';
  }
  if (data.starts_with("dword:")) {
    const std::string_view digits = data.substr(6);
    if (digits.size() != 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
      if (HexDigit(c) < 0) return std::nullopt;
      value = value * 16 + static_cast<std::uint32_t>(HexDigit(c));
    }
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  }
  if (data.starts_with("hex")) {
    const std::size_t colon = data.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view type = data.substr(3, colon - 3);  // "" or "(2)"
    auto bytes = HexBytes(data.substr(colon + 1));
    if (!bytes) return std::nullopt;
    // REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ stored as hex hold UTF-16 text.
    if (type == "(1)" || type == "(2)") return Utf16ToText(*bytes);
    return bytes;
  }
  return std::nullopt;
}

// Joins lines that end in a backslash (Wine wraps long hex values so).
std::vector<std::string> LogicalLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string current;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (line.ends_with("\r")) line.remove_suffix(1);
    if (!current.empty()) {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    }
    const bool wraps = line.ends_with("\\") &&
                       (!current.empty() || line.find("=hex") != std::string_view::npos);
    if (wraps) {
      current.append(line.substr(0, line.size() - 1));
    } else {
      current.append(line);
      lines.push_back(current);
      current.clear();
    }
    pos = end + 1;
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

}  // namespace

WineRegistryKeys ParseWineRegistry(std::string_view text) {
  WineRegistryKeys keys;
  std::map<std::string, WineRegistryValue>* current = nullptr;
  for (const std::string& line : LogicalLines(text)) {
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      // [Key\\Path] timestamp; the key name is escaped like a string.
      std::string quoted = "\"";
      const std::size_t close = line.rfind(']');
      current = nullptr;
      if (close == std::string::npos) continue;
      quoted.append(line, 1, close - 1);
      quoted += '"';
      std::size_t pos = 0;
      auto name = Unquote(quoted, pos);
      if (!name || pos != quoted.size()) continue;
      current = &keys[LowerAscii(*name)];
      continue;
    }
    if (current == nullptr) continue;
    std::string name;
    std::size_t pos = 0;
    if (line[0] == '@') {
      pos = 1;
    } else if (line[0] == '"') {
      auto quoted = Unquote(line, pos);
      if (!quoted) continue;
      name = *quoted;
    } else {
      continue;
    }
    if (pos >= line.size() || line[pos] != '=') continue;
    auto data = ParseData(std::string_view(line).substr(pos + 1));
    if (!data) continue;
    (*current)[LowerAscii(name)] = WineRegistryValue{*data};
  }
  return keys;
}

}  // namespace brondel
