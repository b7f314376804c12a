#pragma once

#include "platform/beeper.h"
#include "platform/instance_lock.h"
#include "platform/message_dialog.h"
#include "platform/url_opener.h"

namespace brondel {

class Win32Beeper : public Beeper {
 public:
  void Beep() override;
};

// Boxes owned by the main window once it exists.
class Win32MessageDialog : public MessageDialog {
 public:
  void SetOwner(NativeWindow owner) { owner_ = owner; }
  void Show(std::string_view text, int style, std::string_view title) override;
  bool Confirm(std::string_view text, std::string_view title) override;

 private:
  NativeWindow owner_ = 0;
};

class Win32UrlOpener : public UrlOpener {
 public:
  void Open(NativeWindow owner, std::string_view url) override;
  void OpenFile(NativeWindow owner, std::string_view path) override;
};

// A named mutex; the system drops it with the process.
class Win32InstanceLock : public InstanceLock {
 public:
  explicit Win32InstanceLock(const char* name) : name_(name) {}
  ~Win32InstanceLock() override;
  Win32InstanceLock(const Win32InstanceLock&) = delete;
  Win32InstanceLock& operator=(const Win32InstanceLock&) = delete;
  bool TryAcquire() override;

 private:
  const char* name_;
  void* mutex_ = nullptr;
};

}  // namespace brondel
