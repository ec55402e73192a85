/*
 * Reads the tail of today's log file back as one text. The path is rebuilt from the shared file
 * prefix and the current UTC date, so no appender is involved, and after UTC midnight it points to
 * a new file.
 */
#include "shared/logging/appenders/log_file_reader.h"

#include <cstring>
#include <deque>
#include <fstream>

#include "shared/async/clock.h"
#include "shared/logging/appenders/default_formatter.h"
#include "shared/logging/appenders/file_appender.h"

namespace halvex::logging {

std::string LogFileReader::getFilePath(const std::string& directory) const {
  return directory + "/" + kLogFilePrefix + formatUtcDate(clockNow()) + ".log";
}

std::string LogFileReader::readPartOfFile(const std::string& directory) const {
  return readLastLines(getFilePath(directory), 200);
}

std::string LogFileReader::readLastLines(const std::filesystem::path& file, size_t maxLines) {
  std::ifstream in(file);
  if (!in) return "Cannot open file, path = '" + file.string() + "' (" + std::strerror(errno) + ")";
  std::deque<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(std::move(line));
    // At most maxLines + 1 lines are held, however long the file: with maxLines 2, the lines a, b,
    // c leave b, c.
    if (lines.size() > maxLines) lines.pop_front();
  }
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace halvex::logging
