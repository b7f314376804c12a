#pragma once

// A real file finder over a temporary folder of the local disk, as a world
// of the file finder contract (file_finder_contract.h). The same for every
// backend: only the finder differs.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_finder.h"

namespace brondel {

template <typename Finder>
class DiskFilesWorld {
 public:
  static constexpr const char* kName = "Disk";

  DiskFilesWorld() {
    namespace fs = std::filesystem;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0;; ++attempt) {
      root_ = (fs::temp_directory_path() /
               ("brondel-contract-" + std::to_string(stamp) + "-" +
                std::to_string(attempt)))
                  .string();
      if (fs::create_directory(root_)) break;
    }
  }
  ~DiskFilesWorld() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  DiskFilesWorld(const DiskFilesWorld&) = delete;
  DiskFilesWorld& operator=(const DiskFilesWorld&) = delete;

  FileFinder& finder() { return finder_; }
  std::string NewFolder(std::string_view name) {
    const std::string path = finder_.JoinPath(root_, name);
    std::filesystem::create_directory(path);
    return path;
  }
  void AddFile(std::string_view folder, std::string_view name) {
    std::ofstream(finder_.JoinPath(folder, name), std::ios::binary) << "MZ";
  }
  void AddFolder(std::string_view folder, std::string_view name) {
    std::filesystem::create_directory(finder_.JoinPath(folder, name));
  }
  // Named by the build, which knows what it called the test program.
  std::string ProgramFileName() { return CONTRACT_PROGRAM_NAME; }

 private:
  Finder finder_;
  std::string root_;
};

}  // namespace brondel
