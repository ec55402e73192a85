#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

class HalvexIcon;
class HalvexOverlay;
class ListItem;

struct OptionsListItem {
  QString text;
  bool isSelected = false;
  int index = 0;
  bool operator==(const OptionsListItem&) const = default;
};

struct OptionsListOptions {
  std::optional<OptionsListItem> selectedOption;
  bool highlightNewSelection = true;
  bool isValueUpdated = false;
  std::optional<QColor> optionColor;
  QWidget* menuLeading = nullptr;
  QWidget* tooltip = nullptr;
  QWidget* trailingLeftIcon = nullptr;
  bool suppressAssigningNewIndex = false;
  // Asked each time the panel opens; its items replace the list's (entries that may change meanwhile).
  std::function<std::vector<OptionsListItem>()> itemsOnOpen;
};

// One entry of the opened panel, 60 high, its text on at most two lines.
class OptionsListEntry : public QWidget {
  Q_OBJECT
public:
  OptionsListEntry(const OptionsListTheme& look, OptionsListItem item, bool current, std::function<void()> onChosen,
                   QWidget* parent = nullptr);
  const OptionsListItem& item() const { return item_; }
  bool isCurrent() const { return current_; }
  bool isHovered() const { return hovered_; }
  TextStyle textStyle() const;
  QString shownText() const;
  QSize sizeHint() const override { return {200, static_cast<int>(look_.itemHeight)}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  OptionsListTheme look_;
  OptionsListItem item_;
  bool current_;
  std::function<void()> onChosen_;
  bool hovered_ = false;
};

// A list row with a title and the current value that opens a panel of entries below itself. The
// panel lies over the screen in the window's root overlay, its entries 60 high; it closes on a
// choice, and without one on a second tap on the row, a click outside it or Escape.
class OptionsList : public QWidget {
  Q_OBJECT
public:
  OptionsList(const Theme& theme, std::vector<OptionsListItem> items, QString title, QString value,
              std::function<void(const OptionsListItem&)> onChanged, OptionsListOptions options = {},
              QWidget* parent = nullptr);
  ~OptionsList() override;

  const std::vector<OptionsListItem>& items() const { return items_; }
  bool isOpen() const { return open_; }
  QString valueText() const;
  TextStyle valueStyle() const;
  ListItem* row() const { return row_; }
  // While open: the panel of entries, and the layer over the window that holds it.
  QWidget* panel() const;
  QWidget* layer() const;
  std::vector<OptionsListEntry*> entries() const;
  void toggleExpansion();
  void handleSelection(const OptionsListItem& item);

protected:
  void hideEvent(QHideEvent*) override;

private:
  void open();
  void close();

  Theme theme_;
  OptionsListTheme look_;
  std::vector<OptionsListItem> items_;
  QString title_, value_;
  std::function<void(const OptionsListItem&)> onChanged_;
  OptionsListOptions options_;
  ListItem* row_ = nullptr;
  HalvexIcon* chevron_ = nullptr;
  std::unique_ptr<HalvexOverlay> overlay_;
  bool open_ = false;
};

}  // namespace halvex::ui_library
