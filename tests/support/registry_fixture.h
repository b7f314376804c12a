#pragma once

#include <string>

#include "backends/fake/fake_services.h"

namespace brondel {

// Where a test's registry says the emulator is installed.
inline const std::string kRegistryEmulatorPath = "C:\\VGS\\vgs.exe";

// Stores `bytes` as the emulator's install location, exactly as given.
void SetEmulatorLocationBytes(FakeRegistry& registry, const std::string& bytes);

// Stores `path` as the emulator's install location, a string with its
// terminating zero as the installer writes it.
void PutEmulatorInRegistry(FakeRegistry& registry,
                           const std::string& path = kRegistryEmulatorPath);

}  // namespace brondel
