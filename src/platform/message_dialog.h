#pragma once

#include <string_view>

namespace brondel {

// Style values of a message box, as the Windows message box call reads them.
inline constexpr int kMessageOkOnly = 0;
inline constexpr int kMessageExclamation = 48;
inline constexpr int kMessageInformation = 64;

// Modal message boxes. (Not "MessageBox": that is a macro on Windows.)
class MessageDialog {
 public:
  virtual ~MessageDialog() = default;
  // Shows the box and returns when the user has closed it. Throws SystemError
  // when the box cannot be shown.
  virtual void Show(std::string_view text, int style,
                    std::string_view title) = 0;
  // Asks a yes/no question; true for yes. Throws SystemError when the box
  // cannot be shown.
  virtual bool Confirm(std::string_view text, std::string_view title) = 0;
};

}  // namespace brondel
