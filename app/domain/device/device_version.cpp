/*
 * Keeps a device version as a header byte and a 24-bit number and prints both in hex.
 */
#include "domain/device/device_version.h"

#include <cstdio>

namespace halvex {

// Drops the bits above the low 24, so 0x011A2B3C becomes 0x1A2B3C; the six-digit field of the
// profile name relies on this.
DeviceVersion::DeviceVersion(uint8_t headerVersion, uint32_t dataVersion)
    : headerVersion_(headerVersion), dataVersion_(dataVersion & 0xFFFFFF) {}

namespace {
// A pattern with one conversion ignores b.
std::string format(const char* pattern, unsigned a, unsigned b = 0) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, a, b);
  return buffer;
}
}  // namespace

std::string DeviceVersion::headerVersionHex() const { return format("0x%x", headerVersion_); }
std::string DeviceVersion::dataVersionHex() const { return format("0x%x", dataVersion_); }
std::string DeviceVersion::profileName() const { return format("PROFILE_DDV_%02X_%06X", headerVersion_, dataVersion_); }
std::string DeviceVersion::toString() const {
  return format("DeviceVersion{headerVersion: %x, dataVersion: %x}", headerVersion_, dataVersion_);
}

}  // namespace halvex
