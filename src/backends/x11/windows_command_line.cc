#include "backends/x11/windows_command_line.h"

namespace brondel {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitWindowsCommandLine(std::string_view line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  const std::size_t n = line.size();

  // The program name: quotes only group, backslashes are plain characters.
  std::string program;
  if (i < n && line[i] == '"') {
    ++i;
    while (i < n && line[i] != '"') program += line[i++];
    if (i < n) ++i;
  } else {
    while (i < n && !IsBlank(line[i])) program += line[i++];
  }
  args.push_back(program);
  for (std::string& argument : SplitWindowsArguments(line.substr(i)))
    args.push_back(std::move(argument));
  return args;
}

std::vector<std::string> SplitWindowsArguments(std::string_view line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n && IsBlank(line[i])) ++i;
  std::string current;
  bool inArgument = false;
  int quotes = 0;  // odd while inside a quoted part
  int backslashes = 0;
  while (i < n) {
    const char c = line[i];
    if (IsBlank(c) && quotes % 2 == 0) {
      current.append(static_cast<std::size_t>(backslashes), '\\');
      backslashes = 0;
      args.push_back(current);
      current.clear();
      inArgument = false;
      quotes = 0;
      while (i < n && IsBlank(line[i])) ++i;
      continue;
    }
    inArgument = true;
    if (c == '\\') {
      ++backslashes;
      ++i;
      continue;
    }
    if (c != '"') {
      current.append(static_cast<std::size_t>(backslashes), '\\');
      backslashes = 0;
      current += c;
      ++i;
      continue;
    }
    current.append(static_cast<std::size_t>(backslashes / 2), '\\');
    if (backslashes % 2 == 1) {
      current += '"';
    } else {
      ++quotes;
    }
    backslashes = 0;
    ++i;
    // Quotes that follow: every third one in a row is a literal quote.
    while (i < n && line[i] == '"') {
      if (++quotes == 3) {
        current += '"';
        quotes = 0;
      }
      ++i;
    }
    if (quotes == 2) quotes = 0;
  }
  if (inArgument) {
    current.append(static_cast<std::size_t>(backslashes), '\\');
    args.push_back(current);
  }
  return args;
}

}  // namespace brondel
