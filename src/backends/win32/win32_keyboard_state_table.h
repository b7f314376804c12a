#pragma once

#include "platform/keyboard_state_table.h"
#include "platform/key_injector.h"

namespace brondel {

// The thread's keyboard state table, with the Scroll Lock light made to
// follow entry 145.
class Win32KeyboardStateTable : public KeyboardStateTable {
 public:
  explicit Win32KeyboardStateTable(KeyInjector& injector)
      : injector_(injector) {}
  bool Get(VirtualKeyTable& table) override;
  bool Set(const VirtualKeyTable& table) override;

 private:
  KeyInjector& injector_;
};

}  // namespace brondel
