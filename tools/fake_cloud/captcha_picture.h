#pragma once
#include <string>

namespace fake_cloud {

// The code every captcha of the fake cloud shows (and accepts).
inline constexpr const char* kCaptchaCode = "12345";

// A PNG picture of the code (digits only), dark on light, as a captcha service draws one.
std::string captchaPicture(const std::string& digits);

}  // namespace fake_cloud
