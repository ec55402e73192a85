#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "application/report/mid_report.h"

namespace halvex::report {

// "20240301_140509_COMMISSIONING_Report_.pdf" for a report made at that local time.
std::string fallbackReportFileName(ReportType type, std::chrono::system_clock::time_point now);

// The name the cloud gave, as a plain file name: the base name only, without control characters,
// quotes or characters file systems refuse, no leading dots, ending in ".pdf"; the fallback when
// nothing is left.
std::string safeReportFileName(const std::string& cloudName, ReportType type,
                               std::chrono::system_clock::time_point now);

// Whether the bytes are a PDF document ("%PDF-" first).
bool isPdfContent(const std::vector<std::uint8_t>& content);
// Whether the file begins with "%PDF-", read now: a saved report is checked again right before it
// is opened, so a file changed or replaced since is never handed to the desktop's program.
bool isPdfFile(const std::filesystem::path& file);

class ReportFileException : public HalvexException {
public:
  using HalvexException::HalvexException;
};

// Writes a downloaded report into the folder under its safe name, replacing a file of that name
// only once the whole content is written (a temporary file renamed into place). Content that is no
// PDF is refused with ReportFileException, so nothing else is ever opened as a report.
std::filesystem::path writeReportFile(const std::filesystem::path& folder, const ReportFile& report, ReportType type,
                                      std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace halvex::report
