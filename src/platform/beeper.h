#pragma once

namespace brondel {

class Beeper {
 public:
  virtual ~Beeper() = default;
  // The system's default beep; returns without waiting for the sound to end.
  virtual void Beep() = 0;
};

}  // namespace brondel
