#include "support/registry_fixture.h"

#include "launcher/launcher.h"

namespace brondel {

void SetEmulatorLocationBytes(FakeRegistry& registry, const std::string& bytes) {
  registry.SetValue(kHkeyLocalMachine, std::string(kEmulatorKey),
                    std::string(kEmulatorValue), bytes);
}

void PutEmulatorInRegistry(FakeRegistry& registry, const std::string& path) {
  SetEmulatorLocationBytes(registry, path + '\0');
}

}  // namespace brondel
