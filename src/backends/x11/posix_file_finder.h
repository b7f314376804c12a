#pragma once

#include "platform/file_finder.h"

namespace brondel {

// Folders and files of the local file system; patterns match without regard
// to case, as Windows file names do.
class PosixFileFinder : public FileFinder {
 public:
  std::string ProgramFolder() override;
  std::string FirstMatch(std::string_view folder,
                         std::string_view pattern) override;
  std::string JoinPath(std::string_view folder, std::string_view name) override;
};

}  // namespace brondel
