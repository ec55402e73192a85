#pragma once
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "halvex_ui_library/theme/theme.h"

class QMenu;

namespace halvex::ui_library {

struct DropdownItem {
  QVariant value;
  QString text;
};

struct DropdownOptions {
  std::vector<DropdownItem> items;
  std::optional<QVariant> value;
  std::function<void(const QVariant&)> onChanged;  // none: disabled
  std::function<void()> onFocusLost;
  QString hint;
  QString label;  // " (*)" is always appended
  std::optional<QString> errorText;  // shown only while no value is chosen
};

// A form field in the text field's style from which one value is chosen in a menu. Its magnifier
// keeps its promise: typed while the menu is open (or on the field), the text filters the menu's
// entries and shows in the field; the arrow keys move in the menu and Enter chooses.
class Dropdown : public QWidget {
  Q_OBJECT
public:
  Dropdown(const Theme& theme, DropdownOptions options, QWidget* parent = nullptr);
  ~Dropdown() override;

  // Rebuilds with a new value and error text.
  void setValue(std::optional<QVariant> value, std::optional<QString> errorText);
  bool isInError() const { return !options_.value && options_.errorText.has_value(); }
  bool isDisabled() const { return options_.items.empty() || !options_.onChanged; }
  QString labelText() const { return options_.label + QStringLiteral(" (*)"); }
  QString shownText() const;  // the chosen entry or the hint
  QColor labelColor() const;
  QColor underlineColor() const;
  // Opens the selection menu (also on a click); the menu it shows already while it is open.
  QMenu* openMenu();
  // What was typed into the open menu ("" when nothing was), and the entries it leaves.
  QString filterText() const { return filter_; }
  QStringList shownEntries() const;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void updateLabelColor();
  // Takes a key typed into the menu: true when it was text (kept or refused), not a move.
  bool takeTyped(const QKeyEvent& key);
  void applyFilter(const QString& filter);

  Theme theme_;
  InputFieldTheme look_;
  DropdownOptions options_;
  std::optional<QColor> labelColor_;
  QColor underlineColor_ = palette::black;
  QMenu* menu_ = nullptr;  // made once: an open menu is never deleted under the user's hand
  QString filter_;
  bool refiltering_ = false;  // the menu closes only to open again with fewer entries
};

}  // namespace halvex::ui_library
