#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/message_dialog.h"

namespace brondel {

// The message boxes of the window's logic. A box raised during a tick (a
// save that failed after a recording) waits until the tick is over: shown
// from inside it, its modal loop would run while the tick's guard still
// stands, and no hotkey would work until the user found the box. The
// toolkit window calls ShowHeld() once the tick is over.
class HeldDialogs : public MessageDialog {
 public:
  explicit HeldDialogs(MessageDialog& inner) : inner_(inner) {}

  // Between the two, boxes are held.
  void Hold() { holding_ = true; }
  void Release() { holding_ = false; }

  // Shows the held boxes in the order they came, each when the one before
  // has been closed; a box raised meanwhile (by a tick that runs inside a
  // box's loop) waits its turn. `drop`: forget them unshown (the program
  // is ending; their text went to standard error). A box that cannot be
  // shown is skipped, as one shown at once would be.
  void ShowHeld(bool drop) {
    if (drop) held_.clear();
    if (showing_) return;
    showing_ = true;
    while (!held_.empty()) {
      const Box box = held_.front();
      held_.erase(held_.begin());
      try {
        inner_.Show(box.text, box.style, box.title);
      } catch (...) {
      }
    }
    showing_ = false;
  }
  bool HasHeld() const { return !held_.empty(); }

  void Show(std::string_view text, int style, std::string_view title) override {
    if (holding_) {
      held_.push_back({std::string(text), style, std::string(title)});
      return;
    }
    inner_.Show(text, style, title);
  }
  // A question needs its answer at once; none is asked during a tick.
  bool Confirm(std::string_view text, std::string_view title) override {
    return inner_.Confirm(text, title);
  }

 private:
  struct Box {
    std::string text;
    int style;
    std::string title;
  };
  MessageDialog& inner_;
  std::vector<Box> held_;
  bool holding_ = false;
  bool showing_ = false;
};

}  // namespace brondel
