#pragma once
#include <QString>

class QHBoxLayout;
class QScrollArea;
class QWidget;

namespace halvex::ui_library {
struct Theme;
}

// The columns both bus tables share, the same in their header and in every row: the status
// symbol (its place kept when a row has none), the serial number as wide as the longest one in
// the row's font, a divider, the device type, and the address.
namespace halvex::ui::qv_bus_table {

inline constexpr int kSymbolWidth = 24;
inline constexpr int kSpacing = 8;

// Wide enough for "12345-12345-123-123" in the theme's body font, and never below 200.
int serialWidth(const ui_library::Theme& theme, int padding = 0);
// Wide enough for the address header and the longest address ("QV16").
int addressWidth(const ui_library::Theme& theme, const QString& header);
// A thin vertical line between the serial number and the device type.
QWidget* makeColumnDivider();
// The header row: the column titles above their columns; `trailing` (a select-all box) at the end.
QWidget* makeHeader(const ui_library::Theme& theme, const QString& serialNumber, int serialWidth,
                    const QString& deviceType, const QString& address, QWidget* trailing = nullptr);
// Brings the row a run is working on to the middle of the table's scroll area (500 ms), so that a
// run down a short window stays in sight; nothing when it is there already or is the target of
// the animation under way.
void scrollRowIntoView(QScrollArea* scroll, QWidget* row);

}  // namespace halvex::ui::qv_bus_table
