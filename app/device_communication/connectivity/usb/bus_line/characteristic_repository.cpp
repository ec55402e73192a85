/*
 * Reads a device's seven-point flow characteristic in two stages. A bus request first yields the
 * memory addresses of the two tables and a validity byte; peeks at those addresses then fetch
 * positions and gain/offset pairs. The private read throws on failures, and getCharacteristic
 * turns them into error results.
 */
#include "device_communication/connectivity/usb/bus_line/characteristic_repository.h"

#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "device_communication/connectivity/usb/qv_bus/qv_memory_invokers.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request_factory.h"
#include "device_communication/connectivity/usb/qv_bus/qv_response_payload_extractor.h"
#include "device_communication/device/exceptions/device_communication_exception.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::usb {
namespace {
constexpr int kPoints = 7;
constexpr int kAttempts = 3;
// High byte first: 0x12, 0x34 gives 0x1234. at() throws when the data is too short, which
// getCharacteristic reports as a general error.
uint16_t bigEndian(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>((b.at(at) << 8) | b.at(at + 1)); }
}  // namespace

CharacteristicRepositoryImpl::CharacteristicRepositoryImpl()
    : logger_(logging::LoggerFactoryInstance::getLogger<CharacteristicRepositoryImpl>()) {}

QCoro::Task<std::optional<Characteristic>> CharacteristicRepositoryImpl::read(std::shared_ptr<QvBusClient> client,
                                                                              AddressMode addressMode) {
  auto request = QvRequestFactory::createRequest(addressMode, {}, PredefinedQvOperations::getUnlinearity());
  auto response = co_await client->invoke(request);
  const auto p = QvResponsePayloadExtractor::extract(request, response);
  const uint16_t positionsAddress = bigEndian(p, 0);
  const uint16_t gainsAddress = bigEndian(p, 2);
  // Any value but 1 means there is no valid characteristic, so the tables are not read.
  if (p.at(4) != 1) co_return std::nullopt;
  QvPeekInvoker peek(client, addressMode);
  // Only a wrong length leads to another attempt, and that one reads both tables again; an
  // exception from a peek ends the read at once.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto positionBytes = co_await peek.invoke(positionsAddress, 2 * kPoints);
    if (positionBytes.size() != 2 * kPoints) {
      logger_->debug("Position X could not be read.");
      continue;
    }
    auto gainBytes = co_await peek.invoke(gainsAddress, 4 * kPoints);
    if (gainBytes.size() != 4 * kPoints) {
      logger_->debug("Gain and offset could not be read.");
      continue;
    }
    std::vector<uint16_t> gains, offsets, positions;
    for (size_t i = 0; i < kPoints; ++i) {
      // Each point takes 4 bytes here and 2 in the position table. For i = 2 the gain is at bytes
      // 8 and 9, the offset at 10 and 11, and the position at 4 and 5.
      gains.push_back(bigEndian(gainBytes, 4 * i));
      offsets.push_back(bigEndian(gainBytes, 4 * i + 2));
      positions.push_back(bigEndian(positionBytes, 2 * i));
    }
    co_return Characteristic(gains, offsets, positions);
  }
  // Three incomplete reads also end as none, so callers cannot tell this from a device without a
  // characteristic.
  co_return std::nullopt;
}

QCoro::Task<Result<std::optional<Characteristic>, DeviceCommunicationError>> CharacteristicRepositoryImpl::getCharacteristic(
    std::shared_ptr<QvBusClient> client, AddressMode addressMode) {
  using R = Result<std::optional<Characteristic>, DeviceCommunicationError>;
  try {
    auto characteristic = co_await read(client, addressMode);
    co_return R::success(std::move(characteristic));
  } catch (const DeviceCommunicationException&) {
    co_return R::error(DeviceCommunicationError::fromCurrent());
  } catch (...) {
    // Failures of other kinds become a device error too, without their own text.
    co_return R::error(DeviceCommunicationError::of(GeneralDeviceCommunicationException("")));
  }
}

void CharacteristicRepositoryExtension::addCharacteristicRepository(ioc::ServiceCollection& services) {
  services.addSingletonFactory<CharacteristicRepository>([] { return std::make_shared<CharacteristicRepositoryImpl>(); });
}

}  // namespace halvex::usb
