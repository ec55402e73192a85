/*
 * Checks how text files are decoded, read, created, picked and written, mostly with real files in
 * a QTemporaryDir, so locks, sizes and permission bits behave as the kernel makes them. Decoding
 * is tested directly on byte vectors through decodeFileText, while the asynchronous calls of
 * FileServicesImpl are run to their end by runTask, which hands back the result. Failures come
 * back as values, either an error response or an optional exception, so the tests compare a
 * typeName instead of catching. ScriptedDialogs plays the user's choice where a path would be
 * picked by hand.
 */
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "infrastructure/storage/file_services_impl.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"

namespace halvex::files {
namespace {

using test::runTask;
using Bytes = std::vector<std::uint8_t>;

// Reads the raw bytes without the service's own decoding, so a fault there cannot hide in the
// comparison. A file that cannot be opened gives an empty string, not a failure.
std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(FileServicesTest, TextIsDecodedByByteOrderMarkElseUtf8ElseLatin1) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string text;
  };
  // The mark counts only from four bytes on: FF FE E4 00 is UTF-16, but FF FE alone and FE FF 41
  // fall through to Latin-1. The surrogate row holds the units D83D and DE00, which join to
  // 0x10000 + (0x3D << 10) + 0x200 = U+1F600, in UTF-8 F0 9F 98 80. C0 AF is a two-byte spelling
  // of "/" that strict UTF-8 forbids, so each byte becomes a character of its own.
  const std::vector<Case> cases = {
      {"UTF-16LE", {0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}, "AB"},
      {"UTF-16LE odd last byte dropped", {0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00, 0x43}, "AB"},
      // Three whole code units after the mark: the rule gives three letters.
      {"UTF-16BE", {0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42, 0x00, 0x43}, "ABC"},
      {"UTF-16BE odd last byte dropped", {0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42, 0x00}, "AB"},
      {"UTF-16LE surrogate pair", {0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},
      {"UTF-16LE umlaut", {0xFF, 0xFE, 0xE4, 0x00}, "\xC3\xA4"},
      {"two-byte mark only: Latin-1", {0xFF, 0xFE}, "\xC3\xBF\xC3\xBE"},
      {"three bytes are never UTF-16", {0xFE, 0xFF, 0x41}, "\xC3\xBE\xC3\xBF" "A"},
      {"UTF-8", {0x47, 0x72, 0xC3, 0xBC, 0x65, 0x7A, 0x69}, "Gr\xC3\xBC" "ezi"},
      {"Windows-1252 a-umlaut", {0x4D, 0xE4, 0x72, 0x7A}, "M\xC3\xA4rz"},
      {"overlong UTF-8 is Latin-1", {0xC0, 0xAF}, "\xC3\x80\xC2\xAF"},
      {"empty", {}, ""},
  };
  for (auto& c : cases) {
    // Names the row in a failure message, since every row runs through the same assertions.
    SCOPED_TRACE(c.name);
    auto result = decodeFileText(c.bytes);
    // Has to be an ASSERT: the next line dereferences the success response. Empty input must also
    // succeed, with empty text.
    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(*result.successResponse(), c.text);
  }
}

TEST(FileServicesTest, UnpairedSurrogatesCannotBeDecoded) {
  struct Case {
    Bytes bytes;
    const char* message;
  };
  // The first row has the high surrogate D800 followed by a plain "A", the second the low
  // surrogate DC00 with no high one before it. Once a mark has chosen UTF-16, bad units are an
  // error; there is no falling back to Latin-1.
  for (auto& c : std::vector<Case>{{{0xFF, 0xFE, 0x00, 0xD8, 0x41, 0x00}, "failed to encode in UTF-16LE"},
                                   {{0xFE, 0xFF, 0xDC, 0x00, 0x00, 0x41}, "failed to encode in UTF-16BE"}}) {
    auto result = decodeFileText(c.bytes);
    ASSERT_TRUE(result.isError());
    EXPECT_EQ((*result.errorResponse())->message(), c.message);
    EXPECT_EQ((*result.errorResponse())->typeName(), "FileCouldNotBeDecodedException");
  }
}

TEST(FileServicesTest, ReadFileReportsAMissingFileAndReadsRealFiles) {
  QTemporaryDir dir;
  FileServicesImpl services;
  auto missing = runTask(services.readFile(dir.filePath("none.txt").toStdString(), 100));
  ASSERT_TRUE(missing.isError());
  EXPECT_EQ((*missing.errorResponse())->typeName(), "FileDoesNotExistException");

  // Neither "a" nor "a/b" exists yet, so createFile has to make both folders. The bytes are a
  // UTF-16LE mark and the units 004F and 004B, which readFile below decodes to "OK".
  auto created = runTask(services.createFile({0xFF, 0xFE, 0x4F, 0x00, 0x4B, 0x00}, dir.filePath("a/b").toStdString(), "u16.txt"));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->name(), "u16.txt");
  EXPECT_EQ(*runTask(services.readFile(created->path(), 100)).successResponse(), "OK");
  // An existing file is reused and replaced.
  runTask(services.createFile({'x'}, dir.filePath("a/b").toStdString(), "u16.txt"));
  EXPECT_EQ(readText(created->path()), "x");
  // A file where a folder is needed: nothing.
  EXPECT_EQ(runTask(services.createFile({'x'}, created->path(), "inner.txt")), std::nullopt);
}

TEST(FileServicesTest, AFileBeyondItsReadersBoundIsRefusedUnread) {
  QTemporaryDir dir;
  FileServicesImpl services;
  // The order of the test matters: the error response is dereferenced only after isError() has
  // said there is one.
  const auto tooLarge = [](const Result<std::string, FileReadError>& r) {
    return r.isError() && (*r.errorResponse())->typeName() == "FileTooLargeException";
  };
  // 2 GB without a byte on disk: read whole, it took 2 GB and a decoded copy.
  const std::string sparse = dir.filePath("huge.hplcf").toStdString();
  // The unnamed stream is closed at the end of this statement, so the byte is on its way to the
  // file before resize_file stretches it.
  std::ofstream(sparse).put('<');
  // The uintmax_t is needed because 2 << 30 is 2147483648, one more than a 32-bit int can hold.
  std::filesystem::resize_file(sparse, std::uintmax_t{2} << 30);
  EXPECT_TRUE(tooLarge(runTask(services.readFile(sparse, 1 << 20))));
  // Up to the bound the text is read; a device without a size of its own stops one byte past it.
  const std::string exact = dir.filePath("exact.txt").toStdString();
  std::ofstream(exact) << "Gr\xC3\xBC" "ezi";
  // The bound counts bytes, not letters: the six letters take 7 bytes because the u-umlaut needs
  // two. A bound of 7 therefore still reads the file, and 6 refuses it.
  EXPECT_EQ(*runTask(services.readFile(exact, 7)).successResponse(), "Gr\xC3\xBC" "ezi");
  EXPECT_TRUE(tooLarge(runTask(services.readFile(exact, 6))));
  // This device never ends and reports a size of 0, so a check of the size beforehand is not
  // enough; the bound must also hold while reading.
  EXPECT_TRUE(tooLarge(runTask(services.readFile("/dev/zero", 1 << 20))));
}

// A slash wins over a backslash. Where the path has a slash, only slashes separate, so "a/b\c.txt"
// keeps "b\c.txt" as its name; backslashes separate only in a path without any slash.
TEST(FileServicesTest, FileNameIsTheLastComponent) {
  EXPECT_EQ(HalvexFile("/home/u/Reports\\x/report.pdf").name(), "report.pdf");
  EXPECT_EQ(HalvexFile("C:\\Users\\u\\report.pdf").name(), "report.pdf");
  EXPECT_EQ(HalvexFile("a/b\\c.txt").name(), "b\\c.txt");
  EXPECT_EQ(HalvexFile("plain.txt").name(), "plain.txt");
}

// Answers an open or save request with whatever the test last put in answer, where nullopt means
// the user cancelled, and keeps the extensions it was asked for. Choosing several files always
// gives an empty list.
class ScriptedDialogs : public FileDialogs {
public:
  std::optional<std::string> answer;
  std::vector<std::string> lastExtensions;
  QCoro::Task<std::optional<std::string>> openFile(std::vector<std::string> extensions) override {
    lastExtensions = extensions;
    co_return answer;
  }
  QCoro::Task<std::optional<std::string>> saveFile(std::vector<std::string> extensions, std::string,
                                                   std::string) override {
    lastExtensions = extensions;
    co_return answer;
  }
  QCoro::Task<std::vector<std::string>> openFiles(std::vector<std::string>) override { co_return {}; }
};

TEST(FileServicesTest, SavePathGetsTheFirstExtensionUnlessItEndsWithAnAllowedOne) {
  struct Case {
    std::optional<std::string> typed;
    std::vector<std::string> extensions;
    std::optional<std::string> result;
  };
  // With {"txt"}, "/tmp/production_file" becomes "/tmp/production_file.txt". Any extension in the
  // list is accepted as typed, so "curve.csv" stays although "txt" comes first, and an empty list
  // leaves the path alone.
  const std::vector<Case> cases = {
      {"/tmp/production_file", {"txt"}, "/tmp/production_file.txt"},
      {"/tmp/production_file.txt", {"txt"}, "/tmp/production_file.txt"},
      {"/tmp/PRODUCTION.TXT", {"txt"}, "/tmp/PRODUCTION.TXT.txt"},  // the comparison is case-sensitive
      {"/tmp/curve.csv", {"txt", "csv"}, "/tmp/curve.csv"},
      {"/tmp/curve", {}, "/tmp/curve"},
      {std::nullopt, {"txt"}, std::nullopt},  // cancelled
  };
  // Shared with the service, so the test can change the answer between calls without building a
  // new service.
  auto dialogs = std::make_shared<ScriptedDialogs>();
  FileServicesImpl services(dialogs);
  for (auto& c : cases) {
    dialogs->answer = c.typed;
    EXPECT_EQ(runTask(services.saveFile(c.extensions, "Save", "production_file.txt")), c.result);
  }
  dialogs->answer = "/tmp/picked.xml";
  EXPECT_EQ(runTask(services.pickFile({"xml"})), "/tmp/picked.xml");
  EXPECT_EQ(dialogs->lastExtensions, std::vector<std::string>{"xml"});
  EXPECT_EQ(runTask(FileServicesImpl().pickFile({"xml"})), std::nullopt);  // no dialogs: nothing
}

TEST(FileServicesTest, WriteFileWaitsForAnotherHoldersLockThenWrites) {
  QTemporaryDir dir;
  auto path = dir.filePath("label.txt").toStdString();
  std::ofstream(path) << "old";
  // flock locks belong to the open file, not to the process, so a descriptor opened here blocks
  // the service's own one just as another program would.
  int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::atomic<bool> released{false};
  // The lock must be given back from a second thread, because runTask keeps this one busy until
  // the write has ended. The flag is set before unlocking; the other way round, the write could
  // finish while it still read false.
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    released = true;
    ::flock(fd, LOCK_UN);
  });
  FileServicesImpl services;
  auto error = runTask(services.writeFile("Grüezi", FileMode::write, path));
  EXPECT_TRUE(released);  // the write only happened after the lock was given back
  // Joined before the descriptor is closed, as the thread still uses it for unlocking.
  holder.join();
  ::close(fd);
  EXPECT_EQ(error, std::nullopt);
  EXPECT_EQ(readText(path), "Grüezi");
  EXPECT_EQ(runTask(services.writeFile("!", FileMode::append, path)), std::nullopt);
  EXPECT_EQ(readText(path), "Grüezi!");
}

TEST(FileServicesTest, WriteFailureIsLoggedAndReturned) {
  QTemporaryDir dir;
  auto log = std::make_shared<test::RecordingLogger>();
  FileServicesImpl services(nullptr, log);
  // A folder cannot be opened for writing even by root, so this fails whatever rights the test
  // runs with.
  auto error = runTask(services.writeFile("x", FileMode::write, dir.path().toStdString()));  // a folder
  ASSERT_TRUE(error);
  EXPECT_EQ(error->typeName(), "FileWriteException");
  ASSERT_EQ(log->lines().size(), 1u);
  EXPECT_EQ(log->lines()[0].text, "Failed to write file");
  EXPECT_EQ(log->lines()[0].level, logging::LogLevel::error);
}

TEST(FileServicesTest, AnAtomicReplaceLeavesTheOldContentWholeWhenItFails) {
  QTemporaryDir dir;
  auto path = dir.filePath("production.txt").toStdString();
  std::ofstream(path) << "ID\tCOMMENT\n1\tbox\n";
  ::chmod(path.c_str(), 0640);
  FileServicesImpl services;
  EXPECT_EQ(runTask(services.writeFile("ID\tCOMMENT\n1\tbox\tSN\n", FileMode::replaceAtomically, path)), std::nullopt);
  EXPECT_EQ(readText(path), "ID\tCOMMENT\n1\tbox\tSN\n");
  struct stat info {};
  ::stat(path.c_str(), &info);
  // A replacement file starts with a mode of its own, so the 0640 set above must be carried over
  // to it.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // no temporary file left

  // A folder that refuses new files (when not running with every right): the write fails and
  // the file keeps its content.
  ::chmod(dir.path().toStdString().c_str(), 0500);
  // Root may create files despite the 0500, so the probe finds out whether the folder really
  // refuses; if it does not, the failing case is skipped. The 0700 at the end lets QTemporaryDir
  // remove the contents.
  int probe = ::open(dir.filePath("probe").toStdString().c_str(), O_CREAT | O_WRONLY, 0600);
  if (probe >= 0) {
    ::close(probe);
    ::unlink(dir.filePath("probe").toStdString().c_str());
  } else {
    // The file itself is still writable, so writing it in place would succeed. The failure
    // expected here comes from the folder, which takes no new file to swap in.
    auto error = runTask(services.writeFile("lost?", FileMode::replaceAtomically, path));
    EXPECT_TRUE(error);
    EXPECT_EQ(readText(path), "ID\tCOMMENT\n1\tbox\tSN\n");
  }
  ::chmod(dir.path().toStdString().c_str(), 0700);
}

}  // namespace
}  // namespace halvex::files
