#pragma once
#include <cstdint>

#include "domain/profiles/device_profile/qv_operation.h"

namespace halvex::usb::PredefinedQvOperations {

// The bus commands every device of the family understands.
const QvOperation& getData();       // "QV_Get_Data": first 4 bytes of a data pool
const QvOperation& getNextBlock();  // "QV_Get_NextBlock": next 7 bytes of the pool being read
const QvOperation& setData();       // "QV_Set_Data": pool id and its first (up to) 4 bytes
const QvOperation& setNextBlock();  // "QV_Set_NextBlock": block number and up to 5 bytes
const QvOperation& login();         // "QV_Login": unlocks memory writes
const QvOperation& getInfofield();  // "QV_Get_Infofield"
const QvOperation& setInfofield();  // "QV_Set_Infofield"
const QvOperation& setQvAddress();  // "QV_Set_QV_Address", sent to broadcast
const QvOperation& getQvAddress();  // "QV_Get_QV_Address", sent to broadcast
const QvOperation& getSeriesNo();   // "QV_Get_SeriesNo": the 7-byte serial number
const QvOperation& getFirmware();   // "Qv_Get_Firmware" (template 2)
const QvOperation& getUnlinearity();  // "Qv_Get_Unlinearity" (template 1)
QvOperation peek(int64_t memoryAddress);  // "QV_Peek" at that address, up to 6 bytes
QvOperation poke(int64_t memoryAddress);  // "QV_Poke" at that address, up to 4 bytes

}  // namespace halvex::usb::PredefinedQvOperations
