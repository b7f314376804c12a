#pragma once

// The simulated registry and files as contract worlds (see
// registry_contract.h and file_finder_contract.h).

#include <optional>
#include <string>
#include <string_view>

#include "contract/registry_contract.h"
#include "backends/fake/fake_platform.h"

namespace brondel {

struct FakeRegistryWorld {
  static constexpr const char* kName = "Fake";
  static constexpr bool kCanFailClose = true;

  Registry& registry() { return fake.registry; }
  void SetValue(std::string_view keyName, std::string_view valueName,
                RegistryValueType /*type*/, std::string_view bytes) {
    fake.registry.SetValue(kHkeyLocalMachine, std::string(keyName),
                           std::string(valueName), std::string(bytes));
  }
  // As the launcher's fault tests make it fail.
  void FailCloses() { fake.system.alwaysFail.push_back("reg-close"); }

  FakePlatform fake;
};

struct FakeFilesWorld {
  static constexpr const char* kName = "Fake";
  FakeFilesWorld() {
    fake.files.folders[fake.files.programFolder] = {{"Brondel.exe"}};
  }
  FileFinder& finder() { return fake.files; }
  std::string NewFolder(std::string_view name) {
    const std::string path = fake.files.JoinPath("C:\\Contract", name);
    fake.files.folders[path];
    return path;
  }
  void AddFile(std::string_view folder, std::string_view name) {
    fake.files.folders[std::string(folder)].push_back({std::string(name)});
  }
  void AddFolder(std::string_view folder, std::string_view name) {
    fake.files.folders[std::string(folder)].push_back({std::string(name), true});
    fake.files.folders[fake.files.JoinPath(folder, name)];
  }
  std::string ProgramFileName() { return "Brondel.exe"; }

  FakePlatform fake;
};

// Names are kept as given: "/w/" + name, the separator plays no part.
struct FakeUserFilesWorld {
  static constexpr const char* kName = "Fake";
  UserFiles& files() { return fake.userFiles; }
  std::string Path(std::string_view name) { return "/w/" + std::string(name); }
  void PutFile(std::string_view name, std::string_view content) {
    fake.userFiles.files[Path(name)] = std::string(content);
  }
  void PutFolder(std::string_view name) { fake.userFiles.others[Path(name)] = PathKind::Folder; }
  std::string OtherPath() {
    fake.userFiles.others["/dev/fifo"] = PathKind::Other;
    return "/dev/fifo";
  }
  bool PutLink(std::string_view name, std::string_view target) {
    fake.userFiles.links[Path(name)] = std::string(target);
    return true;
  }
  std::optional<std::string> Content(std::string_view name) {
    const auto found = fake.userFiles.files.find(Path(name));
    if (found == fake.userFiles.files.end()) return std::nullopt;
    return found->second;
  }

  FakePlatform fake;
};

}  // namespace brondel
