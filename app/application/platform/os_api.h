#pragma once
#include <memory>
#include <string>

#include "shared/async/stream.h"

namespace halvex {

enum class BleStatus { unknown, unsupported, unauthorized, poweredOff, locationServicesDisabled, ready };
enum class NfcAvailability { notSupported, disabled, available };
enum class PermissionStatus { granted, denied, permanentlyDenied };
enum class SupportedOs { windows, android, ios };

// "BleStatus.unsupported" and so on.
std::string toString(BleStatus value);
std::string toString(NfcAvailability value);
std::string toString(PermissionStatus value);
std::string toString(SupportedOs value);

class OsIdentifierService {
public:
  virtual ~OsIdentifierService() = default;
  // The desktop family this build serves: the Windows-family behaviour of the services holds here.
  virtual SupportedOs identifyRunningOs() const = 0;
};

// Device capabilities as the connect screens see them.
class OsApi {
public:
  virtual ~OsApi() = default;
  virtual Stream<BleStatus> observeBleStatus() = 0;
  // Emits the known availability every 100 ms from listen until cancel.
  virtual Stream<NfcAvailability> observeNfcAvailability() = 0;
  virtual std::string localeName() = 0;
  virtual SupportedOs identifyRunningOs() const = 0;
  // Whether the platform has a BLE central service: on the desktop family Bluetooth is usable only
  // with one (the demo set-up's simulated scanner).
  virtual bool hasBleCentral() const { return false; }
};

}  // namespace halvex
