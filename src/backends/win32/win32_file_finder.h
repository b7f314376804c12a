#pragma once

#include "platform/file_finder.h"

namespace brondel {

class Win32FileFinder : public FileFinder {
 public:
  std::string ProgramFolder() override;
  std::string FirstMatch(std::string_view folder,
                         std::string_view pattern) override;
  std::string JoinPath(std::string_view folder, std::string_view name) override;
};

}  // namespace brondel
