#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

// Protection of byte buffers for the current user, our stand-in for Windows data protection:
// libsodium secretbox under a per-user key kept in the user's data folder (folder 0700, file 0600).
// There is no clear-text fallback: without a usable key nothing is protected or unprotected.
namespace halvex::platform {

// Win32 error codes: 0, 87 for empty input, 13 for data that is damaged, foreign or not ours,
// 5 when the key file is unusable (not ours, not a regular file), 1359 when the library fails.
uint32_t protectData(const uint8_t* data, std::size_t length, std::vector<uint8_t>& out);
uint32_t unprotectData(const uint8_t* data, std::size_t length, std::vector<uint8_t>& out);

// Where the current user's key lives (read from the environment at each call).
std::filesystem::path dataProtectionKeyFile();

}  // namespace halvex::platform
