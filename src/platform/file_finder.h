#pragma once

#include <string>
#include <string_view>

namespace brondel {

class FileFinder {
 public:
  virtual ~FileFinder() = default;
  // The folder that holds this program's executable, without a trailing
  // separator. Throws SystemError when it cannot be told.
  virtual std::string ProgramFolder() = 0;
  // The bare name of the first ordinary file in `folder` whose name matches
  // `pattern` (wildcards * and ?), in the order the file system lists them;
  // empty when none matches. Throws SystemError when the folder cannot be
  // searched.
  virtual std::string FirstMatch(std::string_view folder,
                                 std::string_view pattern) = 0;
  // `folder` and `name` joined with this system's separator.
  virtual std::string JoinPath(std::string_view folder,
                               std::string_view name) = 0;
};

}  // namespace brondel
