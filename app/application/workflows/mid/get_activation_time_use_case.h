#pragma once
#include "domain/profiles/device_profile/device_property_value.h"

namespace halvex::mid {

// The MID activation time as the meter expects it: local seconds since 1970 with the zone offset
// of 1 January 2000, so daylight-saving time is never added. From the ambient clock and time zone.
class GetActivationTimeUseCase {
public:
  DevicePropertyValue execute() const;
};

// The local zone's offset from UTC at midnight local time on 1 January 2000, in seconds.
long januaryOffsetSeconds();

}  // namespace halvex::mid
