#pragma once
#include <filesystem>
#include <string>

namespace halvex::logging {

// Appends text to a file under an exclusive lock, so that two programs logging into one folder
// write whole lines. Failures are printed on the console and answered with false.
class LogFileWriter {
public:
  bool writeFile(const std::string& text, const std::filesystem::path& file) const;
};

}  // namespace halvex::logging
