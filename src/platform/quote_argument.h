#pragma once

#include <string>
#include <string_view>

namespace brondel {

// `path` as one command-line argument by the Windows rules: in quotes, with
// a backslash before each quote and doubled backslashes ahead of quotes.
std::string QuoteArgument(std::string_view path);

}  // namespace brondel
