/*
 * Chooses the picture of a BLE gateway for a situation and makes a widget of it. A stream listener
 * keeps the kind of the connected gateway, imageAsset() falls back on it when the caller names
 * none, and getBleGatewayImage() loads the asset as a pixmap or an SVG.
 */
#include "ui/common/ble_gateway_image_resolver.h"

#include <QLabel>
#include <QPixmap>
#include <QSvgRenderer>
#include <cmath>

#include "shared/assets/delivered_assets.h"
#include "ui/nfc/workflow_images.h"

namespace halvex::ui {

BleGatewayImageResolver::BleGatewayImageResolver(std::shared_ptr<ble::BleGatewayManager> gateways)
    : gateways_(std::move(gateways)) {
  if (!gateways_) return;
  // The listener shares this optional and does not hold this, so what it writes to lives as long
  // as the listener does.
  auto connected = connected_;
  subscription_ = gateways_->bleGatewayStream().listen([connected](const std::optional<ble::HalvexGateway>& gateway) {
    // A gateway without a type clears the kind, just like no gateway.
    if (!gateway || !gateway->type) {
      connected->reset();
      return;
    }
    *connected = *gateway->type == ble::BleGatewayType::lyrBtNfc ? BleGatewayKind::lyrBtNfc : BleGatewayKind::halvexLink;
  });
}

BleGatewayImageResolver::~BleGatewayImageResolver() { subscription_.cancel(); }

std::string BleGatewayImageResolver::imageAsset(BleGatewaySituation situation, std::optional<BleGatewayKind> kind) const {
  return libraryImageAsset(bleGatewayImageAsset(situation, kind ? kind : *connected_));
}

QWidget* BleGatewayImageResolver::getBleGatewayImage(BleGatewaySituation situation, std::optional<BleGatewayKind> kind,
                                                     std::optional<double> imageWidth) const {
  const std::string asset = imageAsset(situation, kind);
  // Case matters: any ending other than ".png" is drawn as SVG.
  if (asset.size() > 4 && asset.compare(asset.size() - 4, 4, ".png") == 0) {
    auto* label = new QLabel;
    QPixmap picture(QString::fromStdString(files::deliveredAssetFile(asset).string()));
    if (!picture.isNull() && imageWidth) picture = picture.scaledToWidth(static_cast<int>(std::lround(*imageWidth)), Qt::SmoothTransformation);
    label->setPixmap(picture);
    label->setFixedSize(picture.size());
    return label;
  }
  QSvgRenderer svg(QString::fromStdString(files::deliveredAssetFile(asset).string()));
  QSize size = svg.defaultSize();
  // The width test prevents a division by zero. A 200 by 100 picture asked for at width 50 becomes
  // 50 by 25.
  if (imageWidth && size.width() > 0) {
    // Scaled to the asked width, its proportions kept.
    size = QSize(static_cast<int>(std::lround(*imageWidth)),
                 static_cast<int>(std::lround(*imageWidth * size.height() / size.width())));
  }
  return new SvgPicture(asset, size);
}

}  // namespace halvex::ui
