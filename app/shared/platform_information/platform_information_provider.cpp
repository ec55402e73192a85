/*
 * Describes the Linux computer the program runs on: system version, maker, model and host name. A
 * provider reads these facts through a replaceable function at its first query and turns the kept
 * copy into a new attribute map for each caller. Maker and model come from the raw SMBIOS table,
 * walked structure by structure, or from the kernel's text files when that table cannot be read. A
 * malformed table throws through the reader, so nothing is cached then.
 */
#include "shared/platform_information/platform_information_provider.h"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "platform/system_info.h"

namespace halvex {

// An empty function, which is also the default argument, selects readLinuxDeviceInfo, so
// readDeviceInfo_ is callable in either case.
PlatformInformationProviderImpl::PlatformInformationProviderImpl(std::function<DeviceInfo()> readDeviceInfo)
    : readDeviceInfo_(readDeviceInfo ? std::move(readDeviceInfo) : &readLinuxDeviceInfo) {}

QCoro::Task<std::map<PlatformAttribute, std::string>> PlatformInformationProviderImpl::infos() {
  if (!cached_) cached_ = readDeviceInfo_();  // a failure is not kept: the next call reads again
  const DeviceInfo& info = *cached_;
  co_return std::map<PlatformAttribute, std::string>{
      {PlatformAttribute::manufacturer, info.manufacturer},
      {PlatformAttribute::brand, info.manufacturer},
      {PlatformAttribute::model, info.model},
      {PlatformAttribute::operatingSystemVersion, info.operatingSystemVersion},
      {PlatformAttribute::device, info.computerName},
      {PlatformAttribute::sdkVersion, ""},
      {PlatformAttribute::installationSource, "side-loaded"},
  };
}

std::shared_ptr<PlatformInformationProvider> PlatformInformationProviderFactory::createInstance() {
  return std::make_shared<PlatformInformationProviderImpl>();
}

void addPlatformInformationService(ioc::ServiceCollection& services) {
  services.addSingletonFactory<PlatformInformationProvider>([] { return PlatformInformationProviderFactory::createInstance(); });
}

namespace smbios {

namespace {

bool validUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits tell how many continuation bytes follow: 0xC3 >> 5 is 6, so one
    // more is expected. The value 9 marks a byte that cannot begin a character, such as 0x80.
    const std::size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 9;
    if (extra == 9) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

struct Structure {
  uint8_t type = 0;
  std::vector<uint8_t> formatted;
  std::vector<std::string> strings{""};  // number 0 reads as the empty text
};

// The formatted byte at the offset is a string number, counted from 1. An offset past the end of a
// short structure reads as empty, while a number without a string throws.
std::string stringAt(const Structure& s, std::size_t offset) {
  if (offset >= s.formatted.size()) return "";
  const std::size_t number = s.formatted[offset];
  if (number >= s.strings.size()) throw SmbiosError("SMBIOS string number out of range");
  return s.strings[number];
}

}  // namespace

std::pair<std::string, std::string> makerAndModel(const std::vector<uint8_t>& raw) {
  if (raw.size() < 8) return {};
  const uint8_t major = raw[1];
  // Little-endian. The top byte is widened to unsigned before the shift, since moving a set high
  // bit into the sign of an int must be avoided.
  const uint32_t length = raw[4] | (raw[5] << 8) | (raw[6] << 16) | (static_cast<uint32_t>(raw[7]) << 24);
  // The declared length may exceed the bytes at hand; the smaller of the two bounds every read
  // below.
  const std::size_t end = std::min<std::size_t>(raw.size(), 8 + static_cast<std::size_t>(length));
  std::optional<Structure> system, board;
  std::size_t pos = 8;
  while (pos + 4 <= end) {
    Structure s;
    s.type = raw[pos];
    const std::size_t formattedLength = raw[pos + 1];
    // A length under 4 cannot cover the structure's own header, and one past the end is cut off.
    // Parsing stops there but keeps what was already found.
    if (formattedLength < 4 || pos + formattedLength > end) break;
    s.formatted.assign(raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + formattedLength));
    std::size_t p = pos + formattedLength;
    // Strings up to the double NUL that ends the structure.
    while (p < end && raw[p] != 0) {
      std::size_t stop = p;
      while (stop < end && raw[stop] != 0) ++stop;
      std::string text(raw.begin() + static_cast<long>(p), raw.begin() + static_cast<long>(stop));
      // Only the two structures read here must hold UTF-8.
      if ((s.type == 1 || s.type == 2) && !validUtf8(text)) throw SmbiosError("SMBIOS string is not UTF-8");
      s.strings.push_back(std::move(text));
      p = stop + 1;
    }
    // Skip to just after the first pair of NULs following the formatted part.
    std::size_t next = pos + formattedLength;
    while (next + 1 < end && !(raw[next] == 0 && raw[next + 1] == 0)) ++next;
    // With the formatted part ending at 12 and the bytes 'A', 0, 0 behind it, next stops at 13 and
    // becomes 15, where the next structure begins.
    next += 2;
    // The first structure of each type wins; later ones are ignored.
    if (s.type == 1 && !system) system = s;
    if (s.type == 2 && !board) board = s;
    pos = next;
  }
  // Bytes 4 and 5 hold the string numbers of maker and model in both structure types.
  if (system && major >= 2) return {stringAt(*system, 4), stringAt(*system, 5)};
  if (board) return {stringAt(*board, 4), stringAt(*board, 5)};
  return {};
}

}  // namespace smbios

namespace {

// A file that cannot be opened gives an empty text, not an error.
std::string readFirstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::vector<uint8_t> readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string osReleasePrettyName() {
  std::ifstream in("/etc/os-release");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      std::string value = line.substr(12);
      // Cuts one character off each end when the value starts with a quote; escapes inside stay as
      // they are.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) value = value.substr(1, value.size() - 2);
      return value;
    }
  }
  return "Linux";
}

}  // namespace

std::string linuxVersionString(const std::string& osReleasePrettyName, const std::string& kernelRelease) {
  return osReleasePrettyName + " (Kernel " + kernelRelease + ")";
}

DeviceInfo readLinuxDeviceInfo() {
  DeviceInfo info;
  utsname name{};
  // If uname fails the kernel part is empty, as in "Linux (Kernel )".
  info.operatingSystemVersion = linuxVersionString(osReleasePrettyName(), uname(&name) == 0 ? name.release : "");
  // The raw table is the one the firmware gives (readable by root); else the kernel's copies.
  const auto entry = readBytes("/sys/firmware/dmi/tables/smbios_entry_point");
  const auto table = readBytes("/sys/firmware/dmi/tables/DMI");
  if (!table.empty() && entry.size() >= 8) {
    const bool v3 = entry.size() >= 5 && std::string(entry.begin(), entry.begin() + 5) == "_SM3_";
    std::vector<uint8_t> raw = {0, entry[v3 ? 7 : 6], entry[v3 ? 8 : 7], 0};
    const auto length = static_cast<uint32_t>(table.size());
    // Lowest byte first, as makerAndModel reads it: 0x1234 becomes 34 12 00 00.
    for (int i = 0; i < 4; ++i) raw.push_back(static_cast<uint8_t>(length >> (8 * i)));
    raw.insert(raw.end(), table.begin(), table.end());
    // An SmbiosError is not caught here; it leaves this function and reaches the caller of
    // infos().
    std::tie(info.manufacturer, info.model) = smbios::makerAndModel(raw);
  } else {
    info.manufacturer = readFirstLine("/sys/class/dmi/id/sys_vendor");
    info.model = readFirstLine("/sys/class/dmi/id/product_name");
  }
  info.computerName = platform::dnsHostName();
  return info;
}

std::filesystem::path EnvironmentHelper::applicationDirectory() {
  return platform::runningExecutable().parent_path();
}

}  // namespace halvex
