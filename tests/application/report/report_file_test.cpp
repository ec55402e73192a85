/*
 * Checks how a file name supplied by the cloud and its content turn into a PDF on disk. The first
 * test gives names and a fixed time to the naming functions alone. The second writes through
 * writeReportFile into a folder under a temporary home, so naming, the content check and
 * replacement are exercised together.
 */
#include "application/report/report_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/temp_home.h"

namespace halvex::report {
namespace {

using namespace std::chrono;

// std::tm counts years from 1900 and months from 0, so March goes in as 2. The -1 lets mktime
// decide on daylight saving, so the fallback names show the same local clock time in whatever zone
// the test runs.
system_clock::time_point localTime(int y, int mo, int d, int h, int mi, int s) {
  std::tm local{};
  local.tm_year = y - 1900;
  local.tm_mon = mo - 1;
  local.tm_mday = d;
  local.tm_hour = h;
  local.tm_min = mi;
  local.tm_sec = s;
  local.tm_isdst = -1;
  return system_clock::from_time_t(std::mktime(&local));
}

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ReportFileTest, NamesFromTheCloudBecomePlainPdfNamesInTheFolder) {
  const auto now = localTime(2024, 3, 1, 14, 5, 9);
  struct Case {
    std::string cloudName;
    std::string expected;
  } cases[] = {
      {"report.pdf", "report.pdf"},
      {"\"MID 2024.pdf\"", "MID 2024.pdf"},
      {"../../.bashrc", "bashrc.pdf"},
      {"/etc/passwd", "passwd.pdf"},
      {"..\\..\\evil.PDF", "evil.PDF"},
      {"report.exe", "report.exe.pdf"},
      {"a\nb\x01.pdf", "ab.pdf"},
      {"", "20240301_140509_COMMISSIONING_Report_.pdf"},
      {"..", "20240301_140509_COMMISSIONING_Report_.pdf"},
      {"\"\"", "20240301_140509_COMMISSIONING_Report_.pdf"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(safeReportFileName(c.cloudName, ReportType::commissioning, now), c.expected) << c.cloudName;
  EXPECT_EQ(fallbackReportFileName(ReportType::mid, now), "20240301_140509_MID_Report_.pdf");
  // 255 bytes is the usual file system limit for one name, and the extension has to fit within it
  // too.
  EXPECT_LE(safeReportFileName(std::string(400, 'x'), ReportType::mid, now).size(), 255u);
}

TEST(ReportFileTest, OnlyPdfContentIsWrittenAndItReplacesTheOldFileWhole) {
  test::TempHome home;
  const auto folder = home.dataHome() / "Reports";
  EXPECT_TRUE(isPdfContent(bytes("%PDF-1.7\n...")));
  // The signature must be complete, hyphen included, and stand at the very start.
  EXPECT_FALSE(isPdfContent(bytes("%PDF")));
  EXPECT_FALSE(isPdfContent(bytes("<html>%PDF-")));
  EXPECT_THROW(writeReportFile(folder, {"report.pdf", bytes("<html>not a report</html>")}, ReportType::mid),
               ReportFileException);
  EXPECT_FALSE(std::filesystem::exists(folder / "report.pdf"));

  // The parent step is dropped before the path is joined, so the file stays inside the folder.
  const auto first = writeReportFile(folder, {"../report.pdf", bytes("%PDF-1.4 first")}, ReportType::mid);
  EXPECT_EQ(first, folder / "report.pdf");
  const auto second = writeReportFile(folder, {"report.pdf", bytes("%PDF-1.4 second")}, ReportType::mid);
  EXPECT_EQ(second, first);
  std::ifstream in(second, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%PDF-1.4 second");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace halvex::report
