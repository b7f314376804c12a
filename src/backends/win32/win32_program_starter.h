#pragma once

#include "platform/program_starter.h"

namespace brondel {

class Win32ProgramStarter : public ProgramStarter {
 public:
  void Start(std::string_view commandLine, int windowStyle) override;
  void StartFile(std::string_view path, int windowStyle) override;
};

}  // namespace brondel
