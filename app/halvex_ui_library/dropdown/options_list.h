#pragma once
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

class HalvexIcon;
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

// A list row with a title and the current value that opens a panel of entries below itself.
class OptionsList : public QWidget {
  Q_OBJECT
public:
  OptionsList(const Theme& theme, std::vector<OptionsListItem> items, QString title, QString value,
              std::function<void(const OptionsListItem&)> onChanged, OptionsListOptions options = {},
              QWidget* parent = nullptr);

  const std::vector<OptionsListItem>& items() const { return items_; }
  bool isOpen() const { return open_; }
  QString valueText() const;
  TextStyle valueStyle() const;
  ListItem* row() const { return row_; }
  QWidget* panel() const { return panel_; }
  std::vector<OptionsListEntry*> entries() const;
  void toggleExpansion();
  void handleSelection(const OptionsListItem& item);

private:
  void rebuildPanel();

  Theme theme_;
  OptionsListTheme look_;
  std::vector<OptionsListItem> items_;
  QString title_, value_;
  std::function<void(const OptionsListItem&)> onChanged_;
  OptionsListOptions options_;
  ListItem* row_ = nullptr;
  HalvexIcon* chevron_ = nullptr;
  QWidget* panel_ = nullptr;
  bool open_ = false;
};

}  // namespace halvex::ui_library
