#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brondel {

// Splits a command line the way Windows' CommandLineToArgvW does: the program
// name ends at the next blank, or at its closing quote when it starts with
// one, and knows no escapes; in the arguments, 2n backslashes before a quote
// give n backslashes and the quote opens or closes a quoted part, 2n+1 give n
// backslashes and a literal quote, other backslashes are literal, and three
// quotes in a row give one literal quote.
std::vector<std::string> SplitWindowsCommandLine(std::string_view commandLine);

// The arguments alone, split by the rules above: what follows the program
// name once the name is known some other way.
std::vector<std::string> SplitWindowsArguments(std::string_view arguments);

}  // namespace brondel
