#pragma once

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

namespace brondel::testing {

// A private X server for one test: it picks a free display number itself
// (-displayfd) and keeps its state when the last client leaves (-noreset),
// so the indicators and key state a test sets stay as they are.
class XvfbServer {
 public:
  explicit XvfbServer(const std::vector<std::string>& extraArgs = {});
  const std::string& Name() const { return name_; }
  pid_t Pid() const { return process_->Pid(); }

 private:
  std::unique_ptr<ChildProcess> process_;
  std::string name_;
};

}  // namespace brondel::testing
