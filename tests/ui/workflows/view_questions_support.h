#pragma once
// The workflow views' questions and back arrows as a user meets them in an offscreen window.
#include <QString>
#include <QTest>
#include <QWidget>

#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "support/event_loop.h"

namespace halvex::test {

// The question shown over the window, or none.
inline QWidget* shownQuestion(QWidget* window) {
  for (auto* question : window->findChildren<QWidget*>("confirmationDialog"))
    if (question->isVisible()) return question;
  return nullptr;
}

inline QString textsOf(QWidget* widget) {
  QString all;
  for (auto* text : widget->findChildren<ui_library::StyledText*>()) all += text->text() + "\n";
  return all;
}

inline void press(QWidget* button) {
  ASSERT_TRUE(button);
  QTest::mouseClick(button, Qt::LeftButton);
  drainEvents();
}

// "Yes" or "Continue" (true), "No" or "Cancel" (false).
inline void answer(QWidget* question, bool confirm) {
  ASSERT_TRUE(question);
  press(question->findChild<QWidget*>(confirm ? "dialogConfirm" : "dialogDecline"));
}

// The back arrow of the footer the view shows, or none.
inline ui_library::HalvexButton* shownBack(QWidget* view) {
  for (auto* footer : view->findChildren<ui_library::HalvexModalFooter*>())
    if (footer->isVisible() && footer->backButton() && footer->backButton()->isVisible()) return footer->backButton();
  return nullptr;
}

}  // namespace halvex::test
