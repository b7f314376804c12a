#pragma once

#include "platform/message_dialog.h"

namespace brondel {

// Modal QMessageBox boxes with the Windows style values the logic passes.
class QtMessageDialog : public MessageDialog {
 public:
  void Show(std::string_view text, int style, std::string_view title) override;
  bool Confirm(std::string_view text, std::string_view title) override;
};

}  // namespace brondel
