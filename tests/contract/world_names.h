#pragma once

#include <string>

namespace brondel {

// Names a contract's instances after their worlds (each has a kName), so
// that a failure reads "Linux/RegistryContract/WineRegistry.<test>".
struct WorldNames {
  template <typename World>
  static std::string GetName(int) {
    return World::kName;
  }
};

}  // namespace brondel
