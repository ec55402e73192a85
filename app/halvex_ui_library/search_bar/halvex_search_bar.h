#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QVariantAnimation;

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
  // Opacity of the line under the collapsible bar as drawn now; it fades to its target.
  double dividerOpacity() const { return dividerOpacity_; }
  // 1 while closed on a wider than mobile window, else 0.
  double dividerTargetOpacity() const;
  // The 300 ms cross-fade between the closed and the open row, and the divider's fade; both run
  // on Qt's animation clock (tests set their time directly).
  QVariantAnimation* switchAnimation() const { return switch_; }
  QVariantAnimation* dividerAnimation() const { return dividerFade_; }
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void setOpen(bool open, bool animate);
  void showSwitchProgress(double progress);
  void finishSwitch();
  void fadeDivider();
  std::vector<QWidget*> row(bool open) const;
  void relayout();

  Theme theme_;
  SearchBarOptions options_;
  TextInputField* field_ = nullptr;
  QWidget* clearButton_ = nullptr;
  QWidget* openButton_ = nullptr;
  QWidget* closeButton_ = nullptr;
  bool open_ = false;
  QVariantAnimation* switch_ = nullptr;
  QVariantAnimation* dividerFade_ = nullptr;
  double dividerOpacity_ = 0;
  QPointer<QWidget> watchedWindow_;
};

}  // namespace halvex::ui_library
