#pragma once
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "nfc_simulator/tunnel_device.h"

// Tags of the three chips with their memory as the devices lay it out, answering the raw commands
// the reader passes on. A tag may hold the microcontroller of a powered device behind its tunnel.
namespace nfcsim {

// What a command did to the tag: its answer, or silence (no answer at all).
struct TagAnswer {
  Bytes bytes;
  bool silent = false;
};

class SimulatedTag {
public:
  virtual ~SimulatedTag() = default;
  virtual TagAnswer transceive(const Bytes& command) = 0;
  // The tag left the field: it loses what it held only while powered by the field.
  virtual void onFieldLost() {}
  const std::string& id() const { return id_; }
  // The device behind the tag has switched its NFC interface off: the field finds no tag.
  bool silenced() const { return device && device->nfcSilenced; }
  std::shared_ptr<TunnelDevice> device;  // none: the tag has no powered device behind it

protected:
  explicit SimulatedTag(std::string id) : id_(std::move(id)) {}

private:
  std::string id_;
};

// The device image of a tag: header version, data version and the bytes the application sees
// (for NXP and AMS with the 4-byte block header at their start, as header version 4 lays it out).
struct TagImage {
  uint8_t headerVersion = 4;
  uint32_t dataVersion = 0;
  Bytes data;
};

// NTAG I2C plus style: two sectors of 4-byte pages, session registers and a 64-byte SRAM.
class NxpTag final : public SimulatedTag {
public:
  explicit NxpTag(std::string id = "04A1B2C3D4E5F6");
  // Lays out the TLV area (NDEF TLV, maker TLV pointing at the block, terminator) and one block
  // with its CRC; header versions 5 to 7 get an 8-byte block header with the given flags.
  void writeImage(const TagImage& image, uint8_t blockFlags = 0);
  // The bytes the application would export from the tag's single block (no CRC).
  Bytes exportedImage() const;
  uint8_t& userByte(int userMemoryOffset);
  TagAnswer transceive(const Bytes& command) override;
  void onFieldLost() override;

  // Faults: the next page writes are answered with this NAK code.
  std::optional<uint8_t> nakOnWrite;
  int pageWrites = 0;
  int sectorSelects = 0;

private:
  Bytes sessionRegisters() const;
  std::array<std::array<uint8_t, 1024>, 2> sectors_{};
  int sector_ = 0;
  bool awaitingSectorPacket_ = false;
  std::array<uint8_t, 64> sram_{};
  enum class Sram { idle, busy, answered } sram_state_ = Sram::idle;
  Clock::time_point readyAt_{};
  int blockStart_ = 0;     // user memory offset of the block
  int blockLength_ = 0;
};

// ISO 7816 style: select, read binary, update binary, status words; the tunnel at 0x4000/0x400C.
class PanasonicTag final : public SimulatedTag {
public:
  explicit PanasonicTag(std::string id = "00112233445566");
  // The 119-byte image at 52: CRC, not interpreted byte, header version, 16-bit DDV, then data.
  void writeImage(const TagImage& image);
  Bytes image() const;
  TagAnswer transceive(const Bytes& command) override;

  int noResponseAnswers = 0;  // the next commands are answered 50 00
  bool selected = false;

private:
  std::array<uint8_t, 0x4000> eeprom_{};
  Bytes window_ = Bytes(12, 0);
};

// Four-byte blocks, an NDEF area from block 3, the DDV block, and the transparent window.
class AmsTag final : public SimulatedTag {
public:
  explicit AmsTag(std::string id = "3F0102030405");
  void writeImage(const TagImage& image);
  Bytes ddvBlock() const;
  TagAnswer transceive(const Bytes& command) override;
  void onFieldLost() override;

  int blockWrites = 0;
  bool silentWrites = false;  // writes get no answer (the application then reads back)

private:
  std::array<uint8_t, 256 * 4> memory_{};
  int ddvAddress_ = 0;
  int ddvLength_ = 0;
  bool requestStarted_ = false;
  Clock::time_point readyAt_{};
  Bytes pendingWindow_;
};

}  // namespace nfcsim
