// The registry backend against the real (Wine) registry: value sizes around
// the 255-byte buffer, missing keys, a failing close, and the 32-bit view
// that the emulator's 32-bit installer writes to.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "backends/win32/win32_registry.h"

namespace brondel {
namespace {

constexpr std::uint32_t kHkeyCurrentUser = 0x80000001u;
constexpr char kTestKey[] = "Software\\BrondelTest";

class Win32RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
  }
  void Write(const char* name, std::size_t bytes) {
    const std::string data(bytes, 'x');
    ASSERT_EQ(RegSetValueExA(key_, name, 0, REG_BINARY,
                             reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(bytes)),
              ERROR_SUCCESS);
  }
  HKEY key_ = nullptr;
  Win32Registry registry_;
};

TEST_F(Win32RegistryTest, ValueSizesAroundTheBuffer) {
  struct Case {
    const char* name;
    std::size_t bytes;
    long result;
  };
  const Case cases[] = {
      {"empty", 0, kRegistrySuccess},
      {"zero only", 1, kRegistrySuccess},
      {"longest text", 254, kRegistrySuccess},
      {"fills the buffer", 255, kRegistrySuccess},
      {"one byte too many", 256, kRegistryMoreData},
  };
  for (const Case& c : cases) Write(c.name, c.bytes);
  RegistryKey opened = 0;
  ASSERT_EQ(registry_.Open(kHkeyCurrentUser, kTestKey, opened), kRegistrySuccess);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<char, 255> buffer{};
    buffer.fill(' ');
    std::uint32_t size = 255;
    EXPECT_EQ(registry_.Query(opened, c.name, buffer, size), c.result);
    if (c.result == kRegistrySuccess) {
      EXPECT_EQ(size, c.bytes);
      EXPECT_EQ(std::string(buffer.data(), size), std::string(c.bytes, 'x'));
    }
  }
  EXPECT_EQ(registry_.Close(opened), kRegistrySuccess);
}

// An installer writes wide text; a path outside the ANSI code page comes
// back whole, as UTF-8, its size that of the UTF-8 text and its zero.
TEST_F(Win32RegistryTest, WideTextComesBackAsUtf8) {
  const std::wstring wide = L"C:\\Jeux\\J\u00e9r\u00f4me \u5c71\u7530\\vgs.exe";
  const std::string utf8 = "C:\\Jeux\\J\xc3\xa9r\xc3\xb4me \xe5\xb1\xb1\xe7\x94\xb0\\vgs.exe";
  ASSERT_EQ(RegSetValueExW(key_, L"Location", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                           static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  // 100 letters of three UTF-8 bytes each: fits as wide text, not as UTF-8.
  const std::wstring long3(100, L'\u5c71');
  ASSERT_EQ(RegSetValueExW(key_, L"Long", 0, REG_SZ, reinterpret_cast<const BYTE*>(long3.c_str()),
                           static_cast<DWORD>((long3.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegistryKey opened = 0;
  ASSERT_EQ(registry_.Open(kHkeyCurrentUser, kTestKey, opened), kRegistrySuccess);
  std::array<char, 255> buffer{};
  std::uint32_t size = 255;
  ASSERT_EQ(registry_.Query(opened, "Location", buffer, size), kRegistrySuccess);
  EXPECT_EQ(size, utf8.size() + 1);
  EXPECT_EQ(std::string(buffer.data(), size - 1), utf8);
  size = 255;
  EXPECT_EQ(registry_.Query(opened, "Long", buffer, size), kRegistryMoreData);
  EXPECT_EQ(size, 301u);
  EXPECT_EQ(registry_.Close(opened), kRegistrySuccess);
}

TEST_F(Win32RegistryTest, MissingKeyValueAndBadHandleGiveTheSystemsCodes) {
  RegistryKey opened = 0;
  EXPECT_EQ(registry_.Open(kHkeyCurrentUser, "Software\\BrondelTest\\None",
                           opened),
            kRegistryFileNotFound);
  ASSERT_EQ(registry_.Open(kHkeyCurrentUser, kTestKey, opened), kRegistrySuccess);
  std::array<char, 255> buffer{};
  std::uint32_t size = 255;
  EXPECT_EQ(registry_.Query(opened, "Location", buffer, size),
            kRegistryFileNotFound);
  EXPECT_EQ(registry_.Close(opened), kRegistrySuccess);
  // A key that is not open (closed already, or never was): the close fails.
  EXPECT_EQ(registry_.Close(0x1234), kRegistryInvalidHandle);
}

TEST(Win32RegistryViews, The32BitViewWins) {
  constexpr char key[] = "SOFTWARE\\BrondelViewTest";
  for (auto [view, text] : {std::pair{KEY_WOW64_32KEY, "32-bit"},
                            std::pair{KEY_WOW64_64KEY, "64-bit"}}) {
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0,
                              KEY_ALL_ACCESS | view, nullptr, &created,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(created, "Location", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(created);
  }
  Win32Registry registry;
  RegistryKey opened = 0;
  ASSERT_EQ(registry.Open(kHkeyLocalMachine, key, opened), kRegistrySuccess);
  std::array<char, 255> buffer{};
  std::uint32_t size = 255;
  ASSERT_EQ(registry.Query(opened, "Location", buffer, size), kRegistrySuccess);
  EXPECT_STREQ(buffer.data(), "32-bit");
  registry.Close(opened);
  RegDeleteKeyExA(HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY, 0);
  RegDeleteKeyExA(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, 0);
}

}  // namespace
}  // namespace brondel
