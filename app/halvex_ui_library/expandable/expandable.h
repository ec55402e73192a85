#pragma once
#include <QLineEdit>
#include <QWidget>

class QVariantAnimation;

#include <functional>
#include <optional>

#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

class HalvexIcon;
class ListItem;

struct ExpandableOptions {
  QWidget* leading = nullptr;
  QString title;
  QWidget* afterTitle = nullptr;
  std::optional<QString> value;
  bool highlight = false;        // the value in the primary colour
  QWidget* editor = nullptr;     // shown when expanded
  QLineEdit* textController = nullptr;  // its text is what is submitted
  std::function<void(const QString&)> onSubmit;
};

// A settings row that opens an editor with a confirm button below itself.
class Expandable : public QWidget {
  Q_OBJECT
public:
  Expandable(const Theme& theme, ExpandableOptions options, QWidget* parent = nullptr);
  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);
  ListItem* header() const { return header_; }
  QWidget* body() const { return body_; }
  QWidget* confirmButton() const { return confirm_; }
  Glyph indicatorGlyph() const;
  QColor valueColor() const;
  // The body opens and closes over 200 ms, easing in; it is hidden once closed.
  QVariantAnimation* sizeAnimation() const { return sizeAnimation_; }

private:
  ExpandableOptions options_;
  ListItem* header_ = nullptr;
  HalvexIcon* indicator_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* confirm_ = nullptr;
  QColor valueColor_;
  bool expanded_ = false;
  QVariantAnimation* sizeAnimation_ = nullptr;
};

}  // namespace halvex::ui_library
