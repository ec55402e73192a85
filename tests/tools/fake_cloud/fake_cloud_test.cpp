/*
 * Drives the fake cloud from outside, first its request log and then its PDF report. The log tests
 * call the redaction function on its own, then send a real HTTP request over a loopback socket and
 * inspect the line handed to the log callback. The report test reads the PDF as a reader would:
 * from the end to the cross-reference table, from there to each object, then to the content
 * stream.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "fake_cloud/fake_cloud.h"

namespace fake_cloud {
namespace {

TEST(FakeCloudLogTest, TheDevicesSecretsAreHiddenInLoggedTargets) {
  struct Case {
    std::string target, logged;
  };
  for (const Case& c : {
           // Parameter names match whole and in any letter case: "SIC" is hidden, while "basic"
           // and "sicx", which merely contain the name, stay readable. An empty value is hidden
           // too, and the order of the parameters is kept.
           Case{"/report/v1/reports?sic=5EC1C0DE&nfcid=04A1B2C3D4E5F6", "/report/v1/reports?sic=<hidden>&nfcid=<hidden>"},
           Case{"/x?nfcid=04A1&page=2&SIC=5EC1", "/x?nfcid=<hidden>&page=2&SIC=<hidden>"},
           Case{"/x?basic=1&sicx=2", "/x?basic=1&sicx=2"},
           Case{"/x?sic=&a=b", "/x?sic=<hidden>&a=b"},
           Case{"/api/v3/user", "/api/v3/user"},
       }) {
    EXPECT_EQ(targetForLog(c.target), c.logged) << c.target;
  }
}

// What a request that really reaches the fake cloud leaves in its log.
TEST(FakeCloudLogTest, ARequestsLineShowsNoSecret) {
  // The callback holds references to the mutex and the lines, so both are declared outside the
  // block and outlive the cloud that calls it.
  std::mutex mutex;
  std::vector<std::string> lines;
  FakeCloud::Options options;
  options.requestLog = [&](const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  };
  {
    FakeCloud cloud(options);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(cloud.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // "Connection: close" asks the server to end the connection after its answer, which is what
    // lets the read loop below finish.
    const std::string request =
        "GET /report/v1/reports?sic=5EC1C0DE&nfcid=04A1B2C3D4E5F6 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    char buffer[4096];
    // The answer's bytes are thrown away; reading on to the end of the connection waits for the
    // request to be served.
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
  }
  std::lock_guard lock(mutex);
  // Stops the test on an empty log, since the checks below index the first line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("5EC1C0DE"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("04A1B2C3D4E5F6"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("GET /report/v1/reports?sic=<hidden>&nfcid=<hidden> 401"), std::string::npos) << lines[0];
}

// A reader finds every object where the cross-reference table says, the content stream as long as
// its dictionary says, and the table where the trailer points.
TEST(FakeCloudReportTest, TheReportIsAValidPdfWithItsText) {
  const std::string pdf = pdfDocument("MID commissioning report", {"site: Plant room (2)", "installer: Jürgen \\ Ünal", "ok: 中"});
  ASSERT_EQ(pdf.rfind("%PDF-1.", 0), 0u);
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
  std::smatch start;
  ASSERT_TRUE(std::regex_search(pdf, start, std::regex("startxref\n([0-9]+)\n%%EOF\n$")));
  // The number after "startxref" is a byte offset from the start of the document, so it can index
  // the string directly.
  const size_t xref = std::stoul(start[1]);
  ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
  std::smatch header;
  const std::string table = pdf.substr(xref);
  ASSERT_TRUE(std::regex_search(table, header, std::regex("^xref\n0 ([0-9]+)\n")));
  const int count = std::stoi(header[1]);
  EXPECT_EQ(count, 6);
  // Entries begin right after the header: "xref\n0 6\n" is 9 bytes, so the first entry is at 9 and
  // the next at 29.
  size_t at = header.length(0);
  EXPECT_EQ(table.substr(at, 20), "0000000000 65535 f \n");
  // Object 0 is the head of the free list, checked above, so the objects in use start at 1.
  for (int object = 1; object < count; ++object) {
    at += 20;
    const std::string entry = table.substr(at, 20);
    ASSERT_TRUE(std::regex_match(entry, std::regex("[0-9]{10} 00000 n \n"))) << entry;
    const std::string expected = std::to_string(object) + " 0 obj\n";
    EXPECT_EQ(pdf.compare(std::stoul(entry.substr(0, 10)), expected.size(), expected), 0) << "object " << object;
  }
  EXPECT_NE(table.find("trailer\n<< /Size 6 /Root 1 0 R >>"), std::string::npos);
  std::smatch stream;
  ASSERT_TRUE(std::regex_search(pdf, stream, std::regex("/Length ([0-9]+) >>\nstream\n")));
  const size_t begin = stream.position(0) + stream.length(0);
  // The length leaves out the line break before "endstream", so the 11 bytes compared here start
  // with it.
  EXPECT_EQ(pdf.compare(begin + std::stoul(stream[1]), 11, "\nendstream\n"), 0);
  // Parentheses and backslashes escaped; Latin-1 letters as WinAnsi bytes; others as "?".
  EXPECT_NE(pdf.find("(MID commissioning report) Tj"), std::string::npos);
  EXPECT_NE(pdf.find("(site: Plant room \\(2\\)) Tj"), std::string::npos);
  EXPECT_NE(pdf.find("(installer: J\xFCrgen \\\\ \xDCnal) Tj"), std::string::npos);
  EXPECT_NE(pdf.find("(ok: ?) Tj"), std::string::npos);
}

}  // namespace
}  // namespace fake_cloud
