/*
 * Exercises parts of the shell: the icon popup, the Escape listener, a picture that gives way in
 * low windows, two layouts of content and footer, and the area that refreshes on a pull. Each test
 * hands its widget to an off-screen window, which owns, shows and settles it, and then clicks,
 * types, resizes or pulls. Settling matters because layouts and removals go through the event loop
 * and would otherwise still be pending when a check runs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/QTest>

#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "shared/async/completer.h"
#include "support/event_loop.h"
#include "ui/common/shell_pieces.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {
namespace {

using ui_library::Theme;

struct Window {
  explicit Window(QWidget* content, QSize size = {800, 600}) : window(std::make_unique<QWidget>()) {
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // From here on the window owns the content, so the plain pointers the tests keep are valid
    // only while the Window object lives.
    layout->addWidget(content);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->resize(size);
    window->show();
    settle();
  }
  // Runs several rounds because handling one event can post another, as when a removal leads to a
  // new layout. Deferred deletes are sent by hand, since processEvents leaves them out and closed
  // widgets would stay findable.
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  std::unique_ptr<QWidget> window;
};

TEST(IconPopup, AClickShowsTheInformationAndItsCloseButtonRemovesIt) {
  auto* icon = new IconPopup(Theme::light(), ui_library::HalvexIcons::iconDataFromValue("tooltip").value_or(0xE92D),
                             HalvexDialogType::info, "Set point", [] {
                               return std::vector<QWidget*>{new QLabel("The temperature the room is kept at.")};
                             });
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->addWidget(icon);
  Window w(holder);
  QTest::mouseClick(icon, Qt::LeftButton);
  Window::settle();
  ASSERT_TRUE(icon->isOpen());
  // Searched from the window rather than from the icon, as the dialog need only be somewhere below
  // the window.
  auto* dialog = w.window->findChild<ui_library::HalvexDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->kindColor(), ui_library::SemanticColors::light().info.value);
  EXPECT_NE(dialog->findChild<QLabel*>(), nullptr);
  ASSERT_NE(dialog->closeButton(), nullptr);
  QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
  Window::settle();
  EXPECT_FALSE(icon->isOpen());
}

TEST(DismissOnKeyboardPressListener, EscapeClosesRightAfterOpeningWhereverTheFocusIs) {
  int dismissed = 0;
  auto* body = new QWidget;
  auto* field = new QLineEdit(body);
  auto* listener = new DismissOnKeyboardPressListener(body, [&] { ++dismissed; });
  Window w(listener);
  // The focus checks need an active window, and settling afterwards lets the wrapper receive the
  // focus before the first key.
  QApplication::setActiveWindow(w.window.get());
  Window::settle();
  // Without any click: the wrapper took the focus itself.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : listener, Qt::Key_Escape);
  EXPECT_EQ(dismissed, 1);
  field->setFocus();
  // The key now goes to a child inside the wrapper, and the listener must still see it.
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(dismissed, 2);
  QTest::keyClick(field, Qt::Key_Escape, Qt::ShiftModifier);  // only the bare key dismisses
  QTest::keyClick(field, Qt::Key_A);
  EXPECT_EQ(dismissed, 2);
  // The plain letter reached the field, so the listener does not swallow the keys it has no use
  // for.
  EXPECT_EQ(field->text(), "a");
}

TEST(RemoveWidgetOnConstraints, BuildsOnlyWithAtLeast150OfFreeHeight) {
  // The text above takes 100, so a window of 250 leaves exactly the 150 needed, while 249 leaves
  // 149 and nothing is built.
  for (const auto& [windowHeight, built] : {std::pair{250, true}, std::pair{249, false}, std::pair{700, true}}) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* text = new QWidget;
    text->setFixedHeight(100);
    column->addWidget(text);
    // Collects each size the builder is asked for. Only the last one is compared, because layout
    // may pass through other sizes before it settles.
    std::vector<QSize> asked;
    auto* place = new RemoveWidgetOnConstraints([&asked](QSize available) {
      asked.push_back(available);
      return new QLabel("picture");
    });
    column->addWidget(place);
    Window w(page, {400, windowHeight});
    EXPECT_EQ(place->height(), windowHeight - 100) << windowHeight << ": it takes the free height";
    EXPECT_EQ(place->content() != nullptr, built) << windowHeight;
    if (built) {
      ASSERT_FALSE(asked.empty());
      EXPECT_EQ(asked.back(), QSize(400, windowHeight - 100));
      EXPECT_EQ(place->content()->geometry(), place->rect());
    }
    // Lower: the picture goes; higher again: it is back.
    w.window->resize(400, 249);
    Window::settle();
    EXPECT_EQ(place->content(), nullptr) << windowHeight;
    w.window->resize(400, 250);
    Window::settle();
    EXPECT_NE(place->content(), nullptr) << windowHeight;
  }
  // In a scrolling page it asks for its height, and a low window squeezes it away before the page scrolls.
  for (const auto& [windowHeight, built] : {std::pair{400, true}, std::pair{150, false}}) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel("Connect the cable, then confirm.");
    column->addWidget(text);
    // The 200 is the height the place asks for. At 400 the text and the picture fit together,
    // while a window of 150 leaves less than 150 once the text has its line, so nothing is built.
    auto* place = new RemoveWidgetOnConstraints([](QSize) { return new QLabel("picture"); }, 200);
    column->addWidget(place);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    Window w(scroll, {400, windowHeight});
    EXPECT_EQ(place->content() != nullptr, built) << windowHeight;
    // Says something only for the built case; without the picture any height passes.
    EXPECT_GE(place->height(), built ? 200 : 0) << windowHeight;
  }
}

// The footer stands below the scrolling content, not over it: a page whose content fits between
// its padding and the footer has nothing to scroll, and one taller scrolls to its very end.
TEST(ContentAndFooter, ScrollsOnlyWhatDoesNotFitAboveTheFooter) {
  // The 48 is the padding, 24 above and 24 below the content. In a viewport of 400 a content of
  // 352 just fits, and one of 353 needs 401 and scrolls.
  struct Case {
    int contentHeight;
    bool scrolls;
  } cases[] = {{300, false}, {400 - 48, false}, {400 - 47, true}, {900, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contentHeight);
    auto* content = new QWidget;
    content->setFixedHeight(c.contentHeight);
    auto* footer = new ui_library::HalvexModalFooter(Theme::light(), {}, [] {});
    auto* page = new ContentAndFooter(Theme::light(), content, footer);
    // Adding the footer's own height leaves 400 for the viewport whatever the footer measures. The
    // assertion below confirms it before the numbers are used.
    Window w(page, {600, 400 + footer->sizeHint().height()});
    auto* scroll = page->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(scroll->viewport()->height(), 400);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, c.scrolls) << "range " << scroll->verticalScrollBar()->maximum();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    Window::settle();
    // The lower edge of the content as seen in the viewport after scrolling to the end. For
    // scrolling content it has to lie from 376 to 400: visible, with at most the padding of 24
    // blank below it.
    const QPoint end = content->mapTo(scroll->viewport(), QPoint(0, content->height()));
    EXPECT_LE(end.y(), 400) << "the content's end stays out of reach";
    if (c.scrolls) {
      EXPECT_GE(end.y(), 400 - 24) << "more than the padding is left blank after the content";
    }
  }
}

TEST(DeviceViewContentAndFooter, TheFooterGivesWayToTheOnScreenKeyboard) {
  auto* content = new QWidget;
  auto* footer = new QWidget;
  footer->setMinimumHeight(72);
  auto* frame = new DeviceViewContentAndFooter(content, footer);
  Window w(frame, {400, 700});
  frame->setKeyboardVisible(false);
  EXPECT_TRUE(footer->isVisible());
  // The content gives up 48 although the footer is at least 72 high, so the footer covers its last
  // 24 pixels or more. With the keyboard shown it gets all 700 back.
  EXPECT_EQ(content->height(), 700 - 48);
  // QRect::bottom is top + height - 1, so 699 is the last row of a window 700 high.
  EXPECT_EQ(footer->geometry().bottom(), 699) << "laid over the bottom";
  frame->setKeyboardVisible(true);
  EXPECT_FALSE(footer->isVisible());
  EXPECT_EQ(content->height(), 700);
  frame->setKeyboardVisible(false);
  EXPECT_TRUE(footer->isVisible());
  EXPECT_EQ(content->height(), 652);
}

// The future is taken by value, so the coroutine keeps its own copy while it is suspended. The
// count goes up before the wait, which lets a test see a refresh that has started but not ended.
// The counter is only pointed to and has to outlive the task.
QCoro::Task<void> awaitRefresh(Future<void> done, int* runs) {
  ++*runs;
  co_await done;
}

TEST(PullToRefreshArea, APullPastTheTriggerRefreshesOnceAndShowsTheSpinnerUntilItEnds) {
  int runs = 0;
  auto done = std::make_shared<Completer<void>>();
  // Captures the completer by reference, so a refresh waits on whichever one is set when it
  // starts. That is how the wheel part further down gets a fresh one.
  auto* area = new PullToRefreshArea(Theme::light(), [&] { return awaitRefresh(done->future(), &runs); });
  auto* content = new QWidget;
  content->setMinimumHeight(300);
  area->setWidget(content);
  Window w(area);

  area->pull(PullToRefreshArea::kTrigger - 1);
  area->release();
  EXPECT_EQ(runs, 0) << "too short a pull";

  // Reaching the trigger exactly is enough; one pixel less, as above, was not.
  area->pull(PullToRefreshArea::kTrigger);
  area->release();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(area->isRefreshing());
  EXPECT_TRUE(area->spinner()->isVisible());
  area->pull(PullToRefreshArea::kTrigger * 2);
  area->release();
  EXPECT_EQ(runs, 1) << "no second refresh while one runs";

  done->complete();
  // The waiting task may resume through the event loop, so the end of the refresh is waited for
  // instead of being checked straight after complete.
  halvex::test::processEventsUntil([&] { return !area->isRefreshing(); });
  EXPECT_FALSE(area->spinner()->isVisible());

  // The wheel at the top pulls the same way.
  done = std::make_shared<Completer<void>>();
  // 120 is one notch of a common wheel, turned upwards. The two notches start one more refresh
  // without any call of release, which brings the count from 1 to 2.
  for (int notch = 0; notch < 2; ++notch) {
    QWheelEvent wheel(QPointF(100, 100), area->mapToGlobal(QPointF(100, 100)), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &wheel);
  }
  EXPECT_EQ(runs, 2);
  done->complete();
}

TEST(PullToRefreshArea, APullBelowTheTopScrollsInstead) {
  int runs = 0;
  auto done = std::make_shared<Completer<void>>();
  auto* area = new PullToRefreshArea(Theme::light(), [&] { return awaitRefresh(done->future(), &runs); });
  auto* content = new QWidget;
  content->setMinimumHeight(3000);
  area->setWidget(content);
  Window w(area);
  // The content of 3000 in a window of 600 gives room to scroll, so the area is away from its top.
  // Even three times the trigger must not refresh from there, and the completer is never needed.
  area->verticalScrollBar()->setValue(500);
  area->pull(PullToRefreshArea::kTrigger * 3);
  area->release();
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace halvex::ui
