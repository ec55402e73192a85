#pragma once

// The USB ids the port scan knows the gateways by (build settings): the YKN gateway is an FTDI
// adapter (vendor 0403) with its own product id, the Zuzidud a composite device whose first
// interface is the port. The program's scan and the bus monitor's interface menu use the same.
#ifndef HALVEX_YKN_PRODUCT_ID
#define HALVEX_YKN_PRODUCT_ID "6001"
#endif
#ifndef HALVEX_ZUZIDUD_VENDOR_ID
#define HALVEX_ZUZIDUD_VENDOR_ID "16D0"
#endif
#ifndef HALVEX_ZUZIDUD_PRODUCT_ID
#define HALVEX_ZUZIDUD_PRODUCT_ID "0F3B"
#endif

namespace halvex::gateway_usb_ids {
inline constexpr const char* kYknVendorId = "0403";
inline constexpr const char* kYknProductId = HALVEX_YKN_PRODUCT_ID;
inline constexpr const char* kZuzidudVendorId = HALVEX_ZUZIDUD_VENDOR_ID;
inline constexpr const char* kZuzidudProductId = HALVEX_ZUZIDUD_PRODUCT_ID;
}  // namespace halvex::gateway_usb_ids
