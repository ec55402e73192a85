#pragma once
#include <cstdint>

// Records of the port scan and the port notifications, shared by the library and the application.
extern "C" {

struct PortNotificationFilter {
  const char16_t* vendorId;   // hexadecimal, as in a hardware id
  const char16_t* productId;
  int32_t kind;               // 1: FTDI bus driver; else a composite device whose first interface is the port
  int32_t tag;                // returned in every record this filter matched
};
static_assert(sizeof(PortNotificationFilter) == 24);

struct PortNotificationData {
  int32_t event;              // 1 arrival (also every port of a scan), 0 removal
  int32_t tag;
  const char16_t* portName;   // the device node, e.g. /dev/ttyUSB0
  const char16_t* friendlyName;
  const char16_t* deviceIdPart;
};

struct PortNotificationDataArray {
  uint32_t count;
  PortNotificationData* entries;  // null when count is 0
};

typedef void (*PortNotificationCallback)(const PortNotificationData* data);
}
