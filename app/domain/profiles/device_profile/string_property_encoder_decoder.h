#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvex {

struct DatapointFormat;

// The text <-> bytes coding of a string data point. Every data point has one.
class StringPropertyEncoderDecoder {
public:
  virtual ~StringPropertyEncoderDecoder() = default;
  // Bytes for the text in `length` bytes, or none when the text cannot be coded.
  virtual std::optional<std::vector<uint8_t>> encode(const std::string& text, int64_t length,
                                                     bool fillUpWithBlanks = true) const = 0;
  virtual std::optional<std::string> decode(const std::vector<uint8_t>& bytes,
                                            bool keepControlCharactersAndTrailingSpaces = false) const = 0;
  // The longest text a decode can give; none when it follows from the byte length.
  virtual std::optional<int64_t> getMaxDecodedByteLength() const { return std::nullopt; }
  // "Latin1EncoderDecoder" and its kin, for logs and tests.
  virtual std::string name() const = 0;
};

using StringCodingPtr = std::shared_ptr<const StringPropertyEncoderDecoder>;

// ISO 8859-1, one byte per character; throws DevicePropertySerializationException for a character
// above 255.
class Latin1EncoderDecoder final : public StringPropertyEncoderDecoder {
public:
  static StringCodingPtr instance();
  std::optional<std::vector<uint8_t>> encode(const std::string& text, int64_t length, bool fillUpWithBlanks = true) const override;
  std::optional<std::string> decode(const std::vector<uint8_t>& bytes, bool keep = false) const override;
  std::string name() const override { return "Latin1EncoderDecoder"; }
};

// UTF-8, cut at a character boundary; throws DevicePropertySerializationException on malformed
// bytes.
class Utf8EncoderDecoder final : public StringPropertyEncoderDecoder {
public:
  static StringCodingPtr instance();
  std::optional<std::vector<uint8_t>> encode(const std::string& text, int64_t length, bool fillUpWithBlanks = true) const override;
  std::optional<std::string> decode(const std::vector<uint8_t>& bytes, bool keep = false) const override;
  std::string name() const override { return "Utf8EncoderDecoder"; }
};

// Hexadecimal digits, two per byte; zero bytes fill up in front, and a text with more non-zero
// bytes than the length is refused.
class HexEncoderDecoder final : public StringPropertyEncoderDecoder {
public:
  std::optional<std::vector<uint8_t>> encode(const std::string& text, int64_t length, bool fillUpWithBlanks = true) const override;
  std::optional<std::string> decode(const std::vector<uint8_t>& bytes, bool keep = false) const override;
  std::string name() const override { return "HexEncoderDecoder"; }
};

// Dotted IPv4 address in 4 bytes.
class Ipv4EncoderDecoder final : public StringPropertyEncoderDecoder {
public:
  std::optional<std::vector<uint8_t>> encode(const std::string& text, int64_t length, bool fillUpWithBlanks = true) const override;
  std::optional<std::string> decode(const std::vector<uint8_t>& bytes, bool keep = false) const override;
  std::optional<int64_t> getMaxDecodedByteLength() const override { return 15; }
  std::string name() const override { return "Ipv4EncoderDecoder"; }
};

// Six hexadecimal pairs separated by ":" or "-", decoded as lower case joined by ":".
class MacAddressEncoderDecoder final : public StringPropertyEncoderDecoder {
public:
  std::optional<std::vector<uint8_t>> encode(const std::string& text, int64_t length, bool fillUpWithBlanks = true) const override;
  std::optional<std::string> decode(const std::vector<uint8_t>& bytes, bool keep = false) const override;
  std::optional<int64_t> getMaxDecodedByteLength() const override { return 17; }
  std::string name() const override { return "MacAddressEncoderDecoder"; }
};

// Firmware version text "x Vaa.bb-cccc" in its 5-byte form.
class FirmwareVersionEncoderDecoder final : public StringPropertyEncoderDecoder {
public:
  std::optional<std::vector<uint8_t>> encode(const std::string& text, int64_t length, bool fillUpWithBlanks = true) const override;
  std::optional<std::string> decode(const std::vector<uint8_t>& bytes, bool keep = false) const override;
  std::string name() const override { return "FirmwareVersionEncoderDecoder"; }
};

// The coding of a data point, from its format and its restriction text.
StringCodingPtr chooseStringCoding(const std::optional<DatapointFormat>& format,
                                   const std::optional<std::string>& restriction);

}  // namespace halvex
