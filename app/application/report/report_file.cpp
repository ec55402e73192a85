/*
 * Turns a report received from the cloud into a PDF file on disk. writeReportFile checks the first
 * bytes of the content, creates the folder, derives a plain file name from the cloud's, and writes
 * to a temporary file that is then renamed to that name. Since the content check comes first, a
 * refused report leaves neither folder nor file behind. isPdfFile applies the same check to a file
 * already on disk.
 */
#include "application/report/report_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>

namespace halvex::report {

std::string fallbackReportFileName(ReportType type, std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
  return std::string(stamp) + "_" + reportTypeCloudValue(type) + "_Report_.pdf";
}

std::string safeReportFileName(const std::string& cloudName, ReportType type,
                               std::chrono::system_clock::time_point now) {
  std::string name = cloudName;
  // Both separators count, so "a/b\c.pdf" becomes "c.pdf"; a name ending in a separator becomes
  // empty and gets the fallback.
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::string kept;
  // As unsigned char, the bytes of UTF-8 letters stay above 0x7f and pass the control character
  // test.
  for (const unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) continue;
    if (std::string_view("\"'<>:|?*;").find(static_cast<char>(c)) != std::string_view::npos) continue;
    kept.push_back(static_cast<char>(c));
  }
  // Runs after the filter, because a dropped character can expose a dot: "?.a" is ".a" by now and
  // ends up as "a".
  const auto first = kept.find_first_not_of(". ");
  kept = first == std::string::npos ? "" : kept.substr(first);
  while (!kept.empty() && (kept.back() == ' ' || kept.back() == '.')) kept.pop_back();
  if (kept.empty()) return fallbackReportFileName(type, now);
  const auto endsWithPdf = [](const std::string& text) {
    if (text.size() < 4) return false;
    std::string tail = text.substr(text.size() - 4);
    for (auto& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".pdf";
  };
  // ".pdf" has lost its dot by now, so it becomes "pdf.pdf".
  if (!endsWithPdf(kept)) kept += ".pdf";
  // Keep the name within what file systems take (255 bytes).
  if (kept.size() > 255) kept = kept.substr(kept.size() - 255);
  return kept;
}

bool isPdfContent(const std::vector<std::uint8_t>& content) {
  static constexpr char kMagic[] = "%PDF-";
  if (content.size() < 5) return false;
  for (size_t i = 0; i < 5; ++i)
    if (content[i] != static_cast<std::uint8_t>(kMagic[i])) return false;
  return true;
}

bool isPdfFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> head(5);
  // A missing file or one shorter than five bytes fails here and counts as no PDF.
  if (!in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()))) return false;
  return isPdfContent(head);
}

std::filesystem::path writeReportFile(const std::filesystem::path& folder, const ReportFile& report, ReportType type,
                                      std::chrono::system_clock::time_point now) {
  if (!isPdfContent(report.content)) throw ReportFileException("The report is no PDF document; it was not saved.");
  std::filesystem::create_directories(folder);
  const auto target = folder / safeReportFileName(report.fileName, type, now);
  std::random_device random;
  const auto temporary = folder / (".report-" + std::to_string(random()) + ".part");
  // O_EXCL makes the open fail if the name is already taken, instead of writing into that file.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw ReportFileException("The report could not be written: " + temporary.string());
  size_t written = 0;
  bool ok = true;
  while (ok && written < report.content.size()) {
    // write may take fewer bytes than offered, so the next round continues at the offset reached.
    const ssize_t n = ::write(fd, report.content.data() + written, report.content.size() - written);
    if (n <= 0) ok = false;
    else written += static_cast<size_t>(n);
  }
  // Flushed before the rename, so the final name does not come to stand for data that is not on
  // disk yet.
  ok = ok && ::fsync(fd) == 0;
  // close stands first in the condition so that the descriptor is released even after a failed
  // write.
  ok = (::close(fd) == 0) && ok;
  if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::error_code ignored;
    // The error_code overload does not throw on a failed removal, which would hide the
    // ReportFileException below.
    std::filesystem::remove(temporary, ignored);
    throw ReportFileException("The report could not be written: " + target.string());
  }
  return target;
}

}  // namespace halvex::report
