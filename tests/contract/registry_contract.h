#pragma once

// What every Registry must answer, whichever backend it is: one table of
// cases run against each implementation, so that the simulated registry the
// launcher's fault tests stand on gives the same results as the real ones.
//
// A world is the registry under test plus the means to make keys and values
// in it, the way that backend's system would store them:
//
//   struct SomeRegistryWorld {
//     static constexpr const char* kName;  // the instance's name
//     // Whether a close of an open key can be made to fail.
//     static constexpr bool kCanFailClose;
//     Registry& registry();
//     // Stores `bytes` as value `valueName` of HKEY_LOCAL_MACHINE\`keyName`,
//     // written as a 32-bit installer writes it (RegSetValueExA; `kText` is
//     // REG_SZ, `kBinary` REG_BINARY), the key and its parents made as
//     // needed.
//     void SetValue(std::string_view keyName, std::string_view valueName,
//                   RegistryValueType type, std::string_view bytes);
//     // Every later close of an open key fails (kCanFailClose only).
//     void FailCloses();
//   };
//
// Each build runs the contract over the simulated world and its backend's
// with INSTANTIATE_CONTRACTS (contracts.h).

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace brondel {

enum class RegistryValueType { kText, kBinary };

// Under HKEY_LOCAL_MACHINE, as the emulator's key is.
inline constexpr std::string_view kContractKey = "Software\\BrondelContract";

template <typename World>
class RegistryContract : public ::testing::Test {
 protected:
  Registry& registry() { return world_.registry(); }

  // Opens `keyName` under HKEY_LOCAL_MACHINE and answers the result.
  long Open(std::string_view keyName, RegistryKey& key) {
    return registry().Open(kHkeyLocalMachine, keyName, key);
  }

  World world_;
};

TYPED_TEST_SUITE_P(RegistryContract);

// Value sizes around the 255-byte buffer the launcher reads with. `size`
// comes back as the bytes stored, a string's zero included; a value that
// does not fit gives kRegistryMoreData and the size it needs.
TYPED_TEST_P(RegistryContract, ValuesComeBackByteForByte) {
  using enum RegistryValueType;
  struct Row {
    const char* note;
    RegistryValueType type;
    std::string bytes;  // as stored
    long result;
  };
  const auto text = [](std::size_t bytes) {  // n - 1 letters and the zero
    return bytes == 0 ? std::string() : std::string(bytes - 1, 'x') + '\0';
  };
  const Row rows[] = {
      {"0 bytes: text with not even its zero", kText, text(0), kRegistrySuccess},
      {"1 byte: the zero alone", kText, text(1), kRegistrySuccess},
      {"254 bytes", kText, text(254), kRegistrySuccess},
      {"255 bytes: fills the buffer", kText, text(255), kRegistrySuccess},
      {"256 bytes: one too many", kText, text(256), kRegistryMoreData},
      // Stored without its zero: the size says so, nothing is added.
      {"text without its zero", kText, "vgs.exe", kRegistrySuccess},
      {"a zero inside the text", kText, std::string("a\0b\0", 4), kRegistrySuccess},
      {"control characters, a zero before a digit", kText,
       std::string("a\tb\x01" "c\0" "7\0", 8), kRegistrySuccess},
      // The type is not looked at: other values give their bytes the same.
      {"binary, 0 bytes", kBinary, "", kRegistrySuccess},
      {"binary, 255 bytes", kBinary, std::string(255, '\x7f'), kRegistrySuccess},
      {"binary, 256 bytes", kBinary, std::string(256, '\x01'), kRegistryMoreData},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i)
    this->world_.SetValue(kContractKey, "Value" + std::to_string(i),
                          rows[i].type, rows[i].bytes);

  RegistryKey key = 0;
  ASSERT_EQ(this->Open(kContractKey, key), kRegistrySuccess);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.note);
    std::array<char, 255> buffer;
    buffer.fill(' ');
    auto size = static_cast<std::uint32_t>(buffer.size());
    EXPECT_EQ(this->registry().Query(key, "Value" + std::to_string(i), buffer,
                                     size),
              row.result);
    EXPECT_EQ(size, row.bytes.size());
    if (row.result == kRegistrySuccess && size <= buffer.size()) {
      EXPECT_EQ(std::string(buffer.data(), size), row.bytes);
    }
  }
  EXPECT_EQ(this->registry().Close(key), kRegistrySuccess);
}

// Which keys and values are there. Names ignore case, as Windows' do.
TYPED_TEST_P(RegistryContract, KeysAndValuesAreFoundByName) {
  this->world_.SetValue("Software\\BrondelContract\\Install\\General",
                        "Location", RegistryValueType::kText,
                        std::string("C:\\VGS\\vgs.exe", 15));
  struct Row {
    const char* note;
    const char* key;
    const char* value;
    long openResult;
    long queryResult;  // when the open succeeded
  };
  const Row rows[] = {
      {"as written", "Software\\BrondelContract\\Install\\General",
       "Location", kRegistrySuccess, kRegistrySuccess},
      {"in other case", "SOFTWARE\\brondelcontract\\INSTALL\\general",
       "LOCATION", kRegistrySuccess, kRegistrySuccess},
      {"missing value", "Software\\BrondelContract\\Install\\General",
       "Folder", kRegistrySuccess, kRegistryFileNotFound},
      {"missing key", "Software\\BrondelContract\\Install\\Other", "Location",
       kRegistryFileNotFound, 0},
      {"missing key below the value's key",
       "Software\\BrondelContract\\Install\\General\\Location", "Location",
       kRegistryFileNotFound, 0},
      // A parent made on the way holds subkeys but no values.
      {"a key that holds only keys", "Software\\BrondelContract\\Install",
       "Location", kRegistrySuccess, kRegistryFileNotFound},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.note);
    RegistryKey key = 0;
    const long opened = this->Open(row.key, key);
    EXPECT_EQ(opened, row.openResult);
    if (opened != kRegistrySuccess) continue;
    std::array<char, 255> buffer;
    auto size = static_cast<std::uint32_t>(buffer.size());
    EXPECT_EQ(this->registry().Query(key, row.value, buffer, size),
              row.queryResult);
    if (row.queryResult == kRegistrySuccess) {
      EXPECT_EQ(size, 15u);
      EXPECT_STREQ(buffer.data(), "C:\\VGS\\vgs.exe");
    }
    EXPECT_EQ(this->registry().Close(key), kRegistrySuccess);
  }
}

// A close that fails is the one registry failure the launcher reports.
TYPED_TEST_P(RegistryContract, AFailedCloseGivesAnError) {
  this->world_.SetValue(kContractKey, "Location", RegistryValueType::kText,
                        std::string("vgs.exe", 8));
  RegistryKey key = 0;
  ASSERT_EQ(this->Open(kContractKey, key), kRegistrySuccess);
  ASSERT_EQ(this->registry().Close(key), kRegistrySuccess);
  // A key closed already, or never opened: every backend can be made to
  // fail so, and says the handle is not valid.
  EXPECT_EQ(this->registry().Close(key), kRegistryInvalidHandle);
  std::array<char, 255> buffer;
  auto size = static_cast<std::uint32_t>(buffer.size());
  EXPECT_EQ(this->registry().Query(key, "Location", buffer, size),
            kRegistryInvalidHandle);

  // NOTE: the real registries cannot be made to fail the close of a key
  // that is open; only the simulated one can, and there the value read
  // before the close must be intact all the same.
  if constexpr (TypeParam::kCanFailClose) {
    ASSERT_EQ(this->Open(kContractKey, key), kRegistrySuccess);
    size = static_cast<std::uint32_t>(buffer.size());
    ASSERT_EQ(this->registry().Query(key, "Location", buffer, size),
              kRegistrySuccess);
    this->world_.FailCloses();
    EXPECT_NE(this->registry().Close(key), kRegistrySuccess);
    EXPECT_EQ(std::string(buffer.data(), size), std::string("vgs.exe", 8));
  }
}

REGISTER_TYPED_TEST_SUITE_P(RegistryContract, ValuesComeBackByteForByte,
                            KeysAndValuesAreFoundByName,
                            AFailedCloseGivesAnError);

}  // namespace brondel
