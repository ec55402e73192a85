#pragma once
#include <filesystem>
#include <string>

namespace halvex::logging {

class LogFileReader {
public:
  // "<directory>/corvan_<today's UTC date>.log"
  std::string getFilePath(const std::string& directory) const;
  // The last 200 lines of today's file joined by line feeds, or the failure's text.
  std::string readPartOfFile(const std::string& directory) const;
  static std::string readLastLines(const std::filesystem::path& file, size_t maxLines);
};

}  // namespace halvex::logging
