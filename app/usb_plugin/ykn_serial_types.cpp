/*
 * Holds the link timing for each supported speed and picks a set by baud rate; the serial worker
 * arms its timers from these values.
 */
#include "usb_plugin/ykn_serial_types.h"

#include <stdexcept>

namespace halvex::usb_plugin {

// Positional, in field order: with frameTime 9, an answer three bytes short at the time-out gets 3
// * 9 = 27 ms more.
const YknSerialChannelParameters YknSerialChannelParameters::lowSpeed{platform::ONESTOPBIT, 600, 9, 9};
const YknSerialChannelParameters YknSerialChannelParameters::mediumSpeed{platform::TWOSTOPBITS, 170, 3, 3};
const YknSerialChannelParameters YknSerialChannelParameters::highSpeed{platform::TWOSTOPBITS, 160, 2, 2};

YknSerialChannelParameters YknSerialChannelParameters::forBaudRate(int baud) {
  switch (baud) {
    case 1200: return lowSpeed;
    case 9600: return mediumSpeed;
    case 38400: return highSpeed;
    default: throw std::out_of_range("Invalid baudRate, supported are 1200, 9600, 38400");
  }
}

std::string YknSerialChannelParameters::toString() const {
  // stopBit prints as the DCB code, not a count: ONESTOPBIT shows as 0.
  return "{stopBit=" + std::to_string(stopBit) + ", readTimeout=" + std::to_string(readTimeout) +
         ", frameTime=" + std::to_string(frameTime) + ", commandDelay=" + std::to_string(commandDelay) + "}";
}

}  // namespace halvex::usb_plugin
