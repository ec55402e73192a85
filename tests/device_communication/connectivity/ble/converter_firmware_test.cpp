/*
 * Feeds parse the delivered converter image, one made by build, and copies of the built one that
 * carry one fault each. A whole image has to give back its version, and a faulty copy has to throw
 * InvalidConverterFirmwareImage.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/ble/converter_firmware.h"

namespace halvex::ble {
namespace {

TEST(ConverterFirmwareImage, TheDeliveredImageIsAWholeConverterImage) {
  const auto image = deliveredConverterFirmware();
  EXPECT_FALSE(image.version.empty());
  EXPECT_GT(image.bytes.size(), firmware_update::kChunkSize) << "an image sent in many writes";
  EXPECT_EQ(ConverterFirmwareImage::parse(image.bytes).version, image.version);
}

TEST(ConverterFirmwareImage, OnlyAWholeIntactImageForTheConverterIsTaken) {
  const std::vector<uint8_t> payload{1, 2, 3, 4, 5, 6, 7, 8};
  const auto good = ConverterFirmwareImage::build("3.0.1", payload);
  EXPECT_EQ(ConverterFirmwareImage::parse(good).version, "3.0.1");
  // Changes a copy, so good stays intact for the next case and a rejection can be put down to that
  // one byte.
  const auto changed = [&good](size_t at, uint8_t value) {
    auto bytes = good;
    bytes[at] = value;
    return bytes;
  };
  auto longer = good;
  longer.push_back(0);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // The last case claims a version of 200 bytes where "3.0.1" takes 5, so parse must check the
  // length before it reads the version.
  for (const auto& c : {Case{"empty", {}}, Case{"other magic", changed(0, 'X')}, Case{"other format", changed(4, 2)},
                        Case{"other target", changed(5, 7)}, Case{"a payload byte flipped", changed(good.size() - 6, 0xFF)},
                        Case{"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)}, Case{"longer", longer},
                        Case{"version longer than the image", changed(6, 200)}}) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(ConverterFirmwareImage::parse(c.bytes), InvalidConverterFirmwareImage);
  }
}

}  // namespace
}  // namespace halvex::ble
