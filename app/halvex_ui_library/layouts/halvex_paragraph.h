/*
 * Declares a self-painting text block whose height depends on its width, so layouts ask
 * heightForWidth rather than trust a fixed hint.
 */
#pragma once
#include <QWidget>

#include <optional>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

// An optional title, 12 of space, and wrapped explanatory text.
class HalvexParagraph : public QWidget {
  Q_OBJECT
public:
  HalvexParagraph(const Theme& theme, std::optional<QString> title, QString text, QWidget* parent = nullptr);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  // Measured at a nominal width of 320, so the two numbers of the hint belong together.
  QSize sizeHint() const override { return {320, heightForWidth(320)}; }
  const std::optional<QString>& title() const { return title_; }
  const QString& text() const { return text_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  ParagraphTheme look_;
  std::optional<QString> title_;
  QString text_;
};

}  // namespace halvex::ui_library
