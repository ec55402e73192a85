#pragma once
#include <cstdint>

// The op codes of the bus commands every device of the family understands: the one table that the
// bus client, the profile checks, the bus monitor and the tests read them from. A device's own
// commands come from its profile.
namespace halvex::usb::QvOpCode {

inline constexpr uint8_t peek = 1;             // "QV_Peek": memory at an address
inline constexpr uint8_t poke = 2;             // "QV_Poke": memory at an address
inline constexpr uint8_t getQvAddress = 13;    // "QV_Get_QV_Address", sent to broadcast
inline constexpr uint8_t setQvAddress = 38;    // "QV_Set_QV_Address", sent to broadcast
inline constexpr uint8_t getSeriesNo = 50;     // "QV_Get_SeriesNo"
inline constexpr uint8_t setInfofield = 52;    // "QV_Set_Infofield"
inline constexpr uint8_t getInfofield = 53;    // "QV_Get_Infofield"
inline constexpr uint8_t login = 78;           // "QV_Login": unlocks memory writes
inline constexpr uint8_t getFirmware = 82;     // "Qv_Get_Firmware"
inline constexpr uint8_t getUnlinearity = 93;  // "Qv_Get_Unlinearity"
inline constexpr uint8_t setData = 110;        // "QV_Set_Data"
inline constexpr uint8_t getData = 111;        // "QV_Get_Data"
inline constexpr uint8_t setNextBlock = 112;   // "QV_Set_NextBlock"
inline constexpr uint8_t getNextBlock = 113;   // "QV_Get_NextBlock"

}  // namespace halvex::usb::QvOpCode
