#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "domain/profiles/device_profile/string_property_encoder_decoder.h"

namespace halvex {

// Cuts a text to what a string data point really holds: encoded into its bytes and decoded again.
class ApplyMaxLengthUseCase {
public:
  ApplyMaxLengthUseCase(std::string text, std::optional<int64_t> maxLength, StringCodingPtr encoder)
      : text_(std::move(text)), maxLength_(maxLength), encoder_(std::move(encoder)) {}
  // A character the coding cannot hold cuts the text just before it.
  std::string execute() const;

private:
  std::string text_;
  std::optional<int64_t> maxLength_;
  StringCodingPtr encoder_;
};

}  // namespace halvex
