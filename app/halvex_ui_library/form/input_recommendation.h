#pragma once
#include <QWidget>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

// The advice line under a field, with 16 of space below it.
class InputRecommendation : public QWidget {
  Q_OBJECT
public:
  InputRecommendation(const Theme& theme, QString text, QWidget* parent = nullptr);
  QString text() const { return text_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  TextStyle style_;
  QString text_;
};

}  // namespace halvex::ui_library
