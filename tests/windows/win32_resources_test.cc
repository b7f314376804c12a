// The program's resources, linked into this test exactly as into
// Brondel.exe: the version block must say what the control table's
// Version() says, and the icons must be there in their sizes.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/form_layout.h"
#include "backends/win32/resource.h"

namespace brondel {
namespace {

std::string VersionString(const std::vector<char>& block, const char* name) {
  const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
  char* text = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&text),
                      &length) || text == nullptr)
    return "<missing>";
  return text;
}

TEST(Win32Resources, VersionBlockMatchesTheControlTable) {
  char module[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, module, MAX_PATH), 0u);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(module, &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(module, 0, size, block.data()));

  const VersionInfo& version = Version();
  const struct {
    const char* name;
    std::string_view expected;
  } entries[] = {
      {"Comments", version.comments},
      {"CompanyName", version.companyName},
      {"FileDescription", version.fileDescription},
      {"FileVersion", version.fileVersion},
      {"InternalName", version.internalName},
      {"LegalCopyright", version.legalCopyright},
      {"LegalTrademarks", version.legalTrademarks},
      {"OriginalFilename", version.originalFilename},
      {"ProductName", version.productName},
      {"ProductVersion", version.productVersion},
  };
  for (const auto& entry : entries)
    EXPECT_EQ(VersionString(block, entry.name), entry.expected) << entry.name;

  WORD* translation = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x409);
  EXPECT_EQ(translation[1], 1200);
}

TEST(Win32Resources, IconsInTheirSizes) {
  HINSTANCE self = GetModuleHandleA(nullptr);
  const struct {
    int id;
    int width;
    int height;
  } icons[] = {{IDI_BRONDEL, 32, 32}, {IDI_BRONDEL, 16, 16}, {IDI_GAMEPAD, 43, 44}};
  for (const auto& icon : icons) {
    HICON loaded = static_cast<HICON>(LoadImageA(
        self, MAKEINTRESOURCEA(icon.id), IMAGE_ICON, icon.width, icon.height, 0));
    ASSERT_NE(loaded, nullptr) << icon.id;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(loaded, &info));
    BITMAP bitmap{};
    GetObjectA(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask,
               sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, icon.width) << icon.id;
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(loaded);
  }
}

}  // namespace
}  // namespace brondel
