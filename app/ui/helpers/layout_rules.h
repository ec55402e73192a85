#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "halvex_ui_library/helpers/screen_type.h"

namespace halvex::ui {

// Width classes are the library's ScreenType (mobile below 481, tablet below 769, tablet
// landscape below 1024, desktop below 1664, large desktop from 1664 logical pixels).
using WidthClass = ui_library::ScreenType;

// Page side padding: 16 on mobile, 32 up to below 1664, then half of what exceeds 1664 (at least
// 32), so content is at most 1664 wide and centred.
double responsiveHorizontalPadding(double width);

// Columns for a width class: the class's own entry, else the nearest narrower one that the map
// holds, else 1. A large desktop reads the desktop entry.
int columnCount(const std::map<WidthClass, int>& columns, WidthClass type);

// A staggered grid: each tile, in order, takes the highest free place across the columns it spans.
struct GridTile {
  int span = 1;
  double height = 0;
};
struct GridPlacement {
  int column = 0;
  double x = 0, y = 0, width = 0;
};
std::vector<GridPlacement> staggeredPlacements(const std::vector<GridTile>& tiles, int columns, double width,
                                               double columnGap, double rowGap);

// "assets/header_logos/<name>_mobile_header_logo.svg" or "..._responsive_header_logo.svg".
std::string configuredLogoAsset(const std::string& logoName, bool mobile);

enum class BleGatewaySituation { onNfcTag, switchOn, withBluetoothLogo };
enum class BleGatewayKind { halvexLink, lyrBtNfc };
// The picture for a gateway kind and situation, under the library's image assets.
std::string bleGatewayImageAsset(BleGatewaySituation situation, std::optional<BleGatewayKind> kind);

// RemoveWidgetOnConstraints: a picture needs at least 150 of height.
constexpr double kMinimumHeightForPictures = 150;

}  // namespace halvex::ui
