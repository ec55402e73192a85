#pragma once
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

class StyledText;

enum class ListItemType { regular, primary, secondary, info, success, warning, error };
enum class ListItemPosition { standalone, middleOfList };
// Which area takes the free width of the row.
enum class ListItemSplit { equal, trailing, main };

// The split by the lengths of the title and of the trailing text.
ListItemSplit listItemSplit(int titleLength, int trailingLength);

struct ListItemOptions {
  QWidget* leading = nullptr;
  std::optional<QString> title;
  std::optional<TextStyle> titleStyle;
  std::optional<QString> subtitle;
  QWidget* afterTitle = nullptr;
  std::optional<QString> trailingText;
  std::optional<TextStyle> trailingTextStyle;
  // A trailing text that must never break or shorten (a serial number): one line at its full
  // width, the title takes what is left; in a row too narrow for both it goes under the title.
  bool trailingTextWhole = false;
  // A second line under the trailing text, right-aligned with it.
  std::optional<QString> trailingHint;
  std::optional<TextStyle> trailingHintStyle;
  QWidget* beforeTrailingText = nullptr;
  QWidget* trailingIcon = nullptr;
  std::function<void()> onTap;
  bool custom = false;
  QWidget* customMain = nullptr;
  QWidget* customTrailing = nullptr;
  ListItemType type = ListItemType::regular;
  ListItemPosition position = ListItemPosition::middleOfList;
  std::optional<QMargins> padding;
  bool minimumHeight = true;
};

// The row most lists are built from: leading element, title and subtitle, trailing text and icons;
// a card of its own when standalone.
class ListItem : public QWidget {
  Q_OBJECT
public:
  ListItem(const Theme& theme, ListItemOptions options, QWidget* parent = nullptr);

  bool isHovered() const { return hovered_; }
  ListItemSplit split() const;
  StyledText* titleText() const { return title_; }
  StyledText* trailingText() const { return trailing_; }
  // The whole trailing text is shown under the title (a narrow row).
  bool isTrailingTextUnderTitle() const { return underTitle_ != nullptr && stacked_; }
  StyledText* trailingHintText() const { return trailingHint_; }
  QWidget* mainArea() const { return main_; }
  QWidget* trailingArea() const { return trailingArea_; }
  // The frame colour and width (none for rows inside a list).
  std::optional<std::pair<QColor, double>> frame() const;

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  void placeWholeTrailingText();

  Theme theme_;
  ListItemOptions options_;
  QWidget* main_ = nullptr;
  QWidget* trailingArea_ = nullptr;
  StyledText* title_ = nullptr;
  StyledText* trailing_ = nullptr;
  StyledText* trailingHint_ = nullptr;
  StyledText* underTitle_ = nullptr;  // the whole trailing text's place in a narrow row
  bool stacked_ = false;
  bool hovered_ = false;
};

// A glyph icon without its own colour is redrawn at 36 in the default icon colour.
QWidget* applyIconTreatment(QWidget* element);

}  // namespace halvex::ui_library
