#pragma once
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "device_communication/connectivity/ble/ble_gateway_discovery.h"
#include "shared/async/stream.h"
#include "ui/helpers/layout_rules.h"

namespace halvex::ui {

// The picture of a BLE gateway for a situation: of the given kind, else of the gateway the
// manager holds now, else of the maker's own link.
class BleGatewayImageResolver {
public:
  explicit BleGatewayImageResolver(std::shared_ptr<ble::BleGatewayManager> gateways);
  ~BleGatewayImageResolver();
  BleGatewayImageResolver(const BleGatewayImageResolver&) = delete;
  BleGatewayImageResolver& operator=(const BleGatewayImageResolver&) = delete;

  // The delivered asset under assets/images/.
  std::string imageAsset(BleGatewaySituation situation, std::optional<BleGatewayKind> kind = std::nullopt) const;
  // A vector or raster picture at that width (its own width when none), its proportions kept.
  QWidget* getBleGatewayImage(BleGatewaySituation situation, std::optional<BleGatewayKind> kind = std::nullopt,
                              std::optional<double> imageWidth = std::nullopt) const;

private:
  std::shared_ptr<ble::BleGatewayManager> gateways_;
  std::shared_ptr<std::optional<BleGatewayKind>> connected_ = std::make_shared<std::optional<BleGatewayKind>>();
  Subscription subscription_;
};

}  // namespace halvex::ui
