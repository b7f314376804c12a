#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "backends/x11/x11_key_codes.h"

namespace brondel {

// The backend's own connection to the X server, shared by the X11 services
// (not the toolkit's connection: the keyboard source drains its events in the
// middle of a timer tick, and Qt must never see them). The key-code table is
// built once here so that reading and injecting agree on every key.
class X11Session {
 public:
  // `displayName` null: $DISPLAY. A failed open is remembered, not thrown:
  // each service reports it when it is used.
  explicit X11Session(const char* displayName = nullptr);
  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  bool IsOpen() const { return display_ != nullptr; }
  // The open connection, or a SystemError saying why there is none.
  Display* Get() const;
  const X11KeyCodes& KeyCodes() const { return keyCodes_; }
  bool HasXkb() const { return hasXkb_; }

 private:
  Display* display_ = nullptr;
  std::string openError_;
  X11KeyCodes keyCodes_;
  bool hasXkb_ = false;
};

// Catches the X protocol errors of the requests made while it lives, instead
// of Xlib's default handler, which ends the process.
class X11ErrorTrap {
 public:
  explicit X11ErrorTrap(Display* display);
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;
  // Syncs with the server, then answers the first error's text ("" if none).
  std::string Check();

 private:
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*);
};

}  // namespace brondel
