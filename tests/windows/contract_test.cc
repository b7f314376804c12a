// The seams' contracts on Windows: the simulated registry and files beside
// the system's registry (run under Wine here) and the local disk.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "contract/contracts.h"
#include "backends/win32/win32_file_finder.h"
#include "backends/win32/win32_registry.h"

namespace brondel {
namespace {

// Keys made under HKEY_LOCAL_MACHINE in the 32-bit view, where the
// emulator's 32-bit installer writes, and removed again afterwards.
class Win32RegistryWorld {
 public:
  static constexpr const char* kName = "Win32";
  static constexpr bool kCanFailClose = false;

  Win32RegistryWorld() { RemoveContractKey(); }
  ~Win32RegistryWorld() { RemoveContractKey(); }
  Win32RegistryWorld(const Win32RegistryWorld&) = delete;
  Win32RegistryWorld& operator=(const Win32RegistryWorld&) = delete;

  Registry& registry() { return registry_; }

  void SetValue(std::string_view keyName, std::string_view valueName,
                RegistryValueType type, std::string_view bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, std::string(keyName).c_str(),
                              0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // NOTE: RegSetValueExA counts a string's zero that the caller left out
    // when one follows the data in memory; a byte that is not zero there
    // keeps the size as given.
    const std::string data = std::string(bytes) + '!';
    EXPECT_EQ(RegSetValueExA(key, std::string(valueName).c_str(), 0,
                             type == RegistryValueType::kText ? REG_SZ
                                                              : REG_BINARY,
                             reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void FailCloses() {}

 private:
  static void RemoveContractKey() {
    HKEY software = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0,
                      KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                      &software) != ERROR_SUCCESS)
      return;
    const std::string name(kContractKey.substr(kContractKey.find('\\') + 1));
    RegDeleteTreeA(software, name.c_str());
    RegCloseKey(software);
  }

  Win32Registry registry_;
};

INSTANTIATE_CONTRACTS(Windows, Win32RegistryWorld, Win32FileFinder);

}  // namespace
}  // namespace brondel
