#pragma once
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

#include "halvex_ui_library/helpers/layout_utils.h"
#include "ui/feed/subject.h"

namespace halvex::ui {

// Shows what the builder makes of a subject's value, made again whenever the value is set; it
// observes the subject from its construction to its destruction.
template <typename T>
class Observing final : public QWidget, public Observer {
public:
  using Builder = std::function<QWidget*(const T&)>;
  Observing(Subject<T>& subject, Builder builder, QWidget* parent = nullptr)
      : QWidget(parent), subject_(subject), builder_(std::move(builder)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    subject_.addObserver(this);
    rebuild();
  }
  ~Observing() override { subject_.removeObserver(this); }
  QWidget* content() const { return content_; }

  void rebuild() override {
    if (content_) {
      layout()->removeWidget(content_);
      ui_library::discardWidget(content_);
    }
    content_ = builder_(subject_.data());
    if (content_) layout()->addWidget(content_);
  }

private:
  Subject<T>& subject_;
  Builder builder_;
  QPointer<QWidget> content_;
};

}  // namespace halvex::ui
