#pragma once
#include <QWidget>

#include <functional>

namespace halvex::ui_library {

// Shows `parentBuilder(child)` when `condition` holds, else the child itself: wraps an element in
// a card, a tooltip or a constraint only in some cases.
class ConditionalParentWidget : public QWidget {
  Q_OBJECT
public:
  ConditionalParentWidget(QWidget* child, bool condition, std::function<QWidget*(QWidget*)> parentBuilder,
                          QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  // What is shown: the built parent, or the child.
  QWidget* shown() const { return shown_; }

private:
  QWidget* child_;
  QWidget* shown_;
};

// Shows its child when there is one; otherwise nothing, and it takes no space.
class OptionalWidget : public QWidget {
  Q_OBJECT
public:
  explicit OptionalWidget(QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

private:
  QWidget* child_;
};

}  // namespace halvex::ui_library
