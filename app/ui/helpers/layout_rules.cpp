/*
 * Pure layout arithmetic and asset naming: each result is computed from the arguments alone, and
 * the only thing kept between calls is a constant table of width classes. No widget is touched.
 */
#include "ui/helpers/layout_rules.h"

#include <algorithm>

namespace halvex::ui {

double responsiveHorizontalPadding(double width) {
  if (width < 481) return 16;
  if (width < 1664) return 32;
  // The padding stays 32 until 1728: a width of 1700 gives max(32, 18) = 32, while 2000 gives 168
  // and leaves 1664 for the content.
  return std::max(32.0, (width - 1664) / 2);
}

int columnCount(const std::map<WidthClass, int>& columns, WidthClass type) {
  static const std::map<WidthClass, std::vector<WidthClass>> chains = {
      {WidthClass::mobile, {WidthClass::mobile}},
      {WidthClass::tablet, {WidthClass::tablet, WidthClass::mobile}},
      {WidthClass::tabletLandscape, {WidthClass::tabletLandscape, WidthClass::tablet, WidthClass::mobile}},
      {WidthClass::desktop, {WidthClass::desktop, WidthClass::tabletLandscape, WidthClass::tablet, WidthClass::mobile}},
      {WidthClass::desktopLarge,
       {WidthClass::desktop, WidthClass::tabletLandscape, WidthClass::tablet, WidthClass::mobile}},
  };
  // The first entry found wins: with only {tablet: 2}, desktop gets 2 and mobile falls through to
  // 1. A desktopLarge entry is not read.
  for (auto candidate : chains.at(type)) {
    if (auto it = columns.find(candidate); it != columns.end()) return it->second;
  }
  return 1;
}

std::vector<GridPlacement> staggeredPlacements(const std::vector<GridTile>& tiles, int columns, double width,
                                               double columnGap, double rowGap) {
  // At least one column keeps the division valid and the clamp's upper bound from falling below 1.
  columns = std::max(1, columns);
  const double columnWidth = (width - columnGap * (columns - 1)) / columns;
  std::vector<double> bottoms(static_cast<size_t>(columns), 0.0);
  std::vector<GridPlacement> placements;
  for (const auto& tile : tiles) {
    const int span = std::clamp(tile.span, 1, columns);
    int bestColumn = 0;
    double bestTop = -1;
    for (int start = 0; start + span <= columns; ++start) {
      const double top = *std::max_element(bottoms.begin() + start, bottoms.begin() + start + span);
      // -1 marks that no place was tried yet; the strict comparison keeps the leftmost of equal
      // places.
      if (bestTop < 0 || top < bestTop) {
        bestTop = top;
        bestColumn = start;
      }
    }
    const double y = bestTop;
    // The spanned columns all get one bottom, gap included. With row gap 10 and bottoms 110, 60,
    // 0, a tile of span 2 and height 30 lands in column 1 at y 60 and leaves 110, 100, 100.
    for (int c = bestColumn; c < bestColumn + span; ++c) bottoms[static_cast<size_t>(c)] = y + tile.height + rowGap;
    placements.push_back({bestColumn, bestColumn * (columnWidth + columnGap), y,
                          columnWidth * span + columnGap * (span - 1)});
  }
  return placements;
}

std::string configuredLogoAsset(const std::string& logoName, bool mobile) {
  return "assets/header_logos/" + logoName + (mobile ? "_mobile_header_logo.svg" : "_responsive_header_logo.svg");
}

std::string bleGatewayImageAsset(BleGatewaySituation situation, std::optional<BleGatewayKind> kind) {
  const std::string folder = "packages/halvex_ui_library/assets/images/";
  // A missing kind counts as halvexLink.
  if (kind.value_or(BleGatewayKind::halvexLink) == BleGatewayKind::lyrBtNfc) {
    return folder + (situation == BleGatewaySituation::onNfcTag ? "lyr-bt-nfc-on-nfc-tag.svg" : "lyr-bt-nfc.png");
  }
  switch (situation) {
    case BleGatewaySituation::onNfcTag: return folder + "lyr-wireless-nfc-on-tag.svg";
    case BleGatewaySituation::switchOn: return folder + "lyr-wireless-switch-on.svg";
    case BleGatewaySituation::withBluetoothLogo: return folder + "lyr-wireless-bluetooth-logo.svg";
  }
  return {};
}

}  // namespace halvex::ui
