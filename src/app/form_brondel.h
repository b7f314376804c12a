#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/tool_state.h"
#include "input/dinput.h"
#include "macro/macro_context.h"
#include "platform/form_view.h"
#include "platform/platform.h"

namespace brondel {

// The main window's logic: its tool state, its start-up and its event
// handlers. The toolkit window owns one of these and forwards its events.
class FormBrondel {
 public:
  FormBrondel(const Platform& platform, FormView& view);

  // Window events. Form_Load returns false when another copy of the program
  // runs: the caller then ends the program without showing the window.
  bool Form_Load();
  void Form_Unload();
  void HScroll1_Change();
  void lblCredits_Click();
  void Timer1_Timer();
  void btnStart_Click();

  // The window's procedures.
  void InitForm();
  void RecordKeys();
  void PlayKeys(std::int16_t triggerKey);
  void StartEmulator();
  std::string GetRegistryString(std::uint32_t root, std::string_view keyName,
                                std::string_view valueName);
  void SetScrollLock(std::int16_t state);
  void SetKeyState(std::int16_t virtualKey, std::int16_t state);

  ToolState& State() { return state_; }
  DInput& Keyboard() { return input_; }

 private:
  MacroContext Context();

  Platform platform_;
  FormView& view_;
  ToolState state_;
  DInput input_;
};

}  // namespace brondel
