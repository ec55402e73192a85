#pragma once
#include <QMargins>
#include <QScrollArea>
#include <QSpacerItem>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

class HalvexButton;
class StyledText;

// The header of a modal: 100 high, the title on one line, an optional close button.
class HalvexModalHeader : public QWidget {
  Q_OBJECT
public:
  HalvexModalHeader(const Theme& theme, QString title, std::function<void()> onClose, bool closeDisabled,
                    QWidget* parent = nullptr);
  StyledText* title() const { return title_; }
  HalvexButton* closeButton() const { return close_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QColor background_;
  StyledText* title_;
  HalvexButton* close_ = nullptr;
};

// The bottom bar: a back button at the start, the buttons at the end.
class HalvexModalFooter : public QWidget {
  Q_OBJECT
public:
  HalvexModalFooter(const Theme& theme, std::vector<HalvexButton*> buttons, std::function<void()> onBack,
                    QWidget* parent = nullptr);
  HalvexButton* backButton() const { return back_; }
  // Side padding and space between buttons for a window width.
  static int sidePadding(int windowWidth);
  static int buttonSpacing(int windowWidth);

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  void applyWidthClass();
  std::vector<HalvexButton*> buttons_;
  std::vector<QSpacerItem*> gaps_;  // owned by the layout
  HalvexButton* back_ = nullptr;
};

struct ModalLayoutOptions {
  QString title;
  std::vector<HalvexButton*> buttons;
  std::function<void()> onClose;
  std::function<void()> onBack;
  QWidget* body = nullptr;
  bool reverse = false;
  bool closeDisabled = false;
  std::optional<QMargins> bodyPadding;
  // The body takes the whole height below the header (it scrolls inside itself).
  bool bodyFillsHeight = false;
};

// The inner layout of a modal window: fixed header, scrolling body, fixed footer.
class ModalLayout : public QWidget {
  Q_OBJECT
public:
  ModalLayout(const Theme& theme, ModalLayoutOptions options, QWidget* parent = nullptr);
  HalvexModalHeader* header() const { return header_; }
  HalvexModalFooter* footer() const { return footer_; }
  QScrollArea* bodyArea() const { return scroll_; }
  // Hands the body over (parentless) to a frame that shows it again, without the padding this
  // layout put around it; the layout shows no body afterwards.
  QWidget* takeBody();
  QMargins bodyPadding() const;
  // A body whose title and closability change while it is shown (a running write) sets them here.
  void setTitle(const QString& title);
  void setCloseVisible(bool visible);
  // The body's own size with the room of header and footer: what the modal needs unscrolled.
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  QColor background_;
  ModalLayoutOptions options_;
  HalvexModalHeader* header_;
  HalvexModalFooter* footer_ = nullptr;
  QScrollArea* scroll_;
};

}  // namespace halvex::ui_library
