/*
 * Checks how maker and model are found in raw SMBIOS bytes, and how the provider turns device
 * information into platform attributes. The parser tests assemble tables in memory from
 * structure() and table(), so each case controls the exact bytes. The provider tests inject a
 * reader function and count its calls to show when a result is kept. The last tests run against
 * the real machine and the build folder.
 */
#include "shared/platform_information/platform_information_provider.h"

#include <gtest/gtest.h>

#include "support/event_loop.h"

namespace halvex {
namespace {

// A raw table: the 8-byte header and the given structures.
std::vector<uint8_t> table(uint8_t major, std::vector<std::vector<uint8_t>> structures) {
  std::vector<uint8_t> body;
  for (auto& s : structures) body.insert(body.end(), s.begin(), s.end());
  std::vector<uint8_t> raw = {0, major, 4, 0};
  // The body length is written as four bytes, lowest first: 300 bytes (0x12C) become 2C 01 00 00.
  for (int i = 0; i < 4; ++i) raw.push_back(static_cast<uint8_t>(body.size() >> (8 * i)));
  raw.insert(raw.end(), body.begin(), body.end());
  return raw;
}

// A structure of the type with its maker and product string numbers and its strings.
std::vector<uint8_t> structure(uint8_t type, uint8_t maker, uint8_t product, std::vector<std::string> strings) {
  // The fixed part is 6 bytes long, as its second byte says, and the handle is 0x0001. String
  // numbers count from 1 in the list that follows; 0 means there is no string.
  std::vector<uint8_t> s = {type, 6, 0x01, 0x00, maker, product};
  for (auto& text : strings) {
    s.insert(s.end(), text.begin(), text.end());
    s.push_back(0);
  }
  // A structure ends with two zero bytes. With strings, the last string's own zero is the first of
  // them; without strings, both must be added here.
  if (strings.empty()) s.push_back(0);
  s.push_back(0);
  return s;
}

TEST(SmbiosTest, MakerAndModelFromTheRightStructure) {
  struct Case {
    const char* name;
    std::vector<uint8_t> raw;
    std::pair<std::string, std::string> expected;
  };
  // The BIOS structure uses the same string numbers as the others, so a parser that ignored the
  // type would answer "BIOS Vendor".
  const auto bios = structure(0, 1, 2, {"BIOS Vendor", "1.0"});
  const auto system = structure(1, 1, 2, {"Halvex Computers", "Workstation 9"});
  const auto board = structure(2, 1, 2, {"Board Maker", "Board X"});
  const std::vector<Case> cases = {
      {"system structure", table(3, {bios, system, board}), {"Halvex Computers", "Workstation 9"}},
      {"version 1 takes the baseboard", table(1, {system, board}), {"Board Maker", "Board X"}},
      {"no system structure", table(3, {bios, board}), {"Board Maker", "Board X"}},
      {"no maker string: empty, board not consulted", table(3, {structure(1, 0, 1, {"Model Only"}), board}), {"", "Model Only"}},
      {"structure without strings", table(3, {structure(1, 0, 0, {})}), {"", ""}},
      {"neither", table(3, {bios}), {"", ""}},
      {"too short", {1, 2, 3}, {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(smbios::makerAndModel(c.raw), c.expected) << c.name;
}

TEST(SmbiosTest, BrokenTablesFail) {
  // The maker is string number 3, but the structure holds only one string.
  EXPECT_THROW(smbios::makerAndModel(table(3, {structure(1, 3, 1, {"only one"})})), smbios::SmbiosError);
  // 0xC3 opens a two-byte UTF-8 sequence that the string's end cuts short.
  EXPECT_THROW(smbios::makerAndModel(table(3, {structure(1, 1, 1, {"bad \xC3"})})), smbios::SmbiosError);
}

TEST(PlatformInformationTest, MapOfAttributesReadOnce) {
  int reads = 0;
  PlatformInformationProviderImpl provider([&] {
    ++reads;
    return DeviceInfo{"Debian GNU/Linux 12 (bookworm) (Kernel 6.1.0)", "Halvex Computers", "Workstation 9", "bench-07"};
  });
  auto infos = test::runTask(provider.infos());
  // The size is checked before the lookups, because operator[] on a map adds a missing key and an
  // absent sdkVersion would also read as empty.
  EXPECT_EQ(infos.size(), 7u);
  EXPECT_EQ(infos[PlatformAttribute::manufacturer], "Halvex Computers");
  EXPECT_EQ(infos[PlatformAttribute::brand], "Halvex Computers");
  EXPECT_EQ(infos[PlatformAttribute::model], "Workstation 9");
  EXPECT_EQ(infos[PlatformAttribute::device], "bench-07");
  EXPECT_EQ(infos[PlatformAttribute::sdkVersion], "");
  EXPECT_EQ(infos[PlatformAttribute::installationSource], "side-loaded");
  test::runTask(provider.infos());
  EXPECT_EQ(reads, 1);

  int attempts = 0;
  // The return type is spelled out because it cannot be deduced from "return {}". Only the first
  // attempt throws, so the second call succeeds only if the reader is run again.
  PlatformInformationProviderImpl failing([&]() -> DeviceInfo {
    if (++attempts == 1) throw smbios::SmbiosError("SMBIOS string number out of range");
    return {};
  });
  EXPECT_THROW(test::runTask(failing.infos()), smbios::SmbiosError);
  EXPECT_NO_THROW(test::runTask(failing.infos())) << "a failure is not kept";
}

TEST(PlatformInformationTest, ThisComputer) {
  // The values depend on the machine, so only their form is checked; the exact version text is
  // tested with fixed input below.
  const auto info = readLinuxDeviceInfo();
  EXPECT_NE(info.operatingSystemVersion.find("(Kernel "), std::string::npos);
  EXPECT_FALSE(info.computerName.empty());
  EXPECT_EQ(linuxVersionString("Debian GNU/Linux 12 (bookworm)", "6.1.0-18-amd64"),
            "Debian GNU/Linux 12 (bookworm) (Kernel 6.1.0-18-amd64)");
}

TEST(EnvironmentHelperTest, FolderOfTheRunningProgram) {
  EXPECT_EQ(EnvironmentHelper::applicationDirectory(), std::filesystem::path(HALVEX_BINARY_DIR) / "tests");
}

}  // namespace
}  // namespace halvex
