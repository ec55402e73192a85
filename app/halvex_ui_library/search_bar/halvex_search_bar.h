#pragma once
#include <QWidget>

#include <functional>

#include "halvex_ui_library/form/text_input_field.h"

namespace halvex::ui_library {

class SecondaryIconButton;

struct SearchBarOptions {
  QWidget* leading = nullptr;  // collapsible form: shown left of the closed bar
  QString hintText;
  std::function<void(const QString&)> onChanged;
  bool alwaysExpanded = true;
};

// A search field that hands its text to the owner at every edit; open always, or collapsible
// (a search button that opens into the field with a close button).
class HalvexSearchBar : public QWidget {
  Q_OBJECT
public:
  HalvexSearchBar(const Theme& theme, SearchBarOptions options, QWidget* parent = nullptr);

  bool isOpen() const { return open_; }
  TextInputField* field() const { return field_; }
  QWidget* clearButton() const { return clearButton_; }
  QWidget* openButton() const { return openButton_; }
  QWidget* closeButton() const { return closeButton_; }
  // Opacity of the line under the collapsible bar: 1 while closed on a wider than mobile screen.
  double dividerOpacity() const;
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

private:
  void setOpen(bool open);
  void relayout();

  Theme theme_;
  SearchBarOptions options_;
  TextInputField* field_ = nullptr;
  QWidget* clearButton_ = nullptr;
  QWidget* openButton_ = nullptr;
  QWidget* closeButton_ = nullptr;
  bool open_ = false;
};

}  // namespace halvex::ui_library
