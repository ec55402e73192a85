/*
 * Shows popups, toasts, dialogs and modal frames in a real window and checks stacking, keyboard
 * focus, lifetimes and sizes. Popups and toasts go through handles, and the tests look at both the
 * handle and the entries the overlay keeps for the window. Most toast tests install
 * ManualOverlayTimers before they show anything, so durations pass by advance() and not by
 * waiting. Dialogs and modal frames are built directly and measured at widths on both sides of
 * their thresholds.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>

#include <memory>
#include <optional>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "halvex_ui_library/overlays/overlay_timers.h"
#include "halvex_ui_library/overlays/toast.h"
#include "tests/halvex_ui_library/manual_overlay_timers.h"
#include "tests/halvex_ui_library/ui_test_support.h"

namespace halvex::ui_library {
namespace {

using namespace testing;
using namespace std::chrono_literals;

HalvexButton* button(const Theme& theme, const char* text, std::function<void()> press = [] {}, bool primary = true) {
  ButtonOptions o;
  o.text = QString::fromLatin1(text);
  o.onPressed = std::move(press);
  if (primary) return new PrimaryButton(theme, o);
  return new SecondaryButton(theme, o);
}

TEST(OverlayTest, PopupsStackPerHandleAndTheBarrierSwallowsInput) {
  const Theme theme = Theme::light();
  QWidget window;
  int screenClicks = 0;
  auto* below = new QPushButton(QStringLiteral("below"), &window);
  QObject::connect(below, &QPushButton::clicked, [&] { ++screenClicks; });
  showAt(&window, 600, 400);
  below->setGeometry(10, 10, 100, 30);
  HalvexPopup first(&window, theme), second(&window, theme);
  first.remove();  // nothing shown: harmless
  first.show(new QWidget);
  first.show(new QWidget);  // replaces, never two through one handle
  QApplication::processEvents();
  EXPECT_EQ(HalvexOverlay::entriesOf(&window).size(), 1u);
  second.show(new QWidget);
  auto entries = HalvexOverlay::entriesOf(&window);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.back(), second.popup());  // the later on top
  EXPECT_EQ(first.popup()->geometry(), window.rect());
  EXPECT_EQ(argb(first.popup()->barrierColor()), 0xCC000000u);
  // A click where the screen's button is lands on the barrier and closes nothing.
  QTest::mouseClick(window.childAt(50, 25), Qt::LeftButton);
  // The point (50, 25) lies inside the button placed at (10, 10) with size 100 by 30, but
  // childAt() gives the topmost widget there, which belongs to a popup.
  EXPECT_EQ(screenClicks, 0);
  EXPECT_TRUE(first.isShown());
  first.remove();
  first.remove();
  entries = HalvexOverlay::entriesOf(&window);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.front(), second.popup());
  // A screen added later below stays below the popup.
  auto* later = new QWidget(&window);
  // Qt stacks a new child above its siblings, so the popup has to come to the top again once the
  // events run.
  later->show();
  QApplication::processEvents();
  EXPECT_EQ(window.childAt(300, 200)->window(), &window);
  EXPECT_TRUE(second.popup()->isAncestorOf(window.childAt(300, 200)) || window.childAt(300, 200) == second.popup());
  second.remove();
  QApplication::processEvents();
  EXPECT_TRUE(HalvexOverlay::entriesOf(&window).empty());
}

TEST(OverlayTest, TheTopPopupHoldsTheKeyboard) {
  const Theme theme = Theme::light();
  QWidget window;
  int screenPresses = 0;
  auto* below = new QPushButton(QStringLiteral("below"), &window);
  auto* belowToo = new QPushButton(QStringLiteral("below too"), &window);
  for (auto* b : {below, belowToo}) QObject::connect(b, &QPushButton::clicked, [&] { ++screenPresses; });
  showAt(&window, 600, 400);
  below->setGeometry(10, 10, 100, 30);
  belowToo->setGeometry(10, 50, 100, 30);
  // The application's focus widget follows setFocus() only in the active window, so without this
  // the checks on focusWidget() would have nothing to go by.
  QApplication::setActiveWindow(&window);
  below->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), below);

  int dialogPresses = 0;
  auto* body = new QWidget;
  auto* first = button(theme, "First", [&] { ++dialogPresses; });
  auto* second = button(theme, "Second", [&] { ++dialogPresses; });
  first->setParent(body);
  second->setParent(body);
  first->setGeometry(100, 100, 120, 36);
  second->setGeometry(240, 100, 120, 36);
  HalvexPopup popup(&window, theme);
  popup.show(body);
  QApplication::processEvents();
  // Shown: the keyboard is inside at once, without a click.
  EXPECT_TRUE(popup.popup()->isAncestorOf(QApplication::focusWidget()));

  // Tab cycles inside the popup, never onto the screen below.
  std::vector<QWidget*> visited;
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited.push_back(QApplication::focusWidget());
  }
  // With two controls the focus alternates, so visits 0 and 2 are the same button. After four
  // steps the focus is on visit 3, and one step back leads to visit 2.
  for (QWidget* w : visited) EXPECT_TRUE(w == first || w == second);
  EXPECT_NE(visited[0], visited[1]);
  EXPECT_EQ(visited[0], visited[2]);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), visited[2]);

  // Keys sent to the screen below (its control kept or got the focus) reach the popup instead.
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab}) {
    QTest::keyClick(below, key);
    QTest::keyClick(&window, key);
  }
  below->setFocus();  // focus moved back under the barrier is taken back
  QApplication::processEvents();
  EXPECT_TRUE(popup.popup()->isAncestorOf(QApplication::focusWidget()));
  EXPECT_EQ(screenPresses, 0);

  EXPECT_GT(dialogPresses, 0);  // Space went to the popup's control

  // After the focused control inside goes away, a key still lands in the popup.
  delete QApplication::focusWidget();
  // Taken after the deletion: the Space sent to the window has to reach the remaining button and
  // press it exactly once.
  const int pressed = dialogPresses;
  QTest::keyClick(&window, Qt::Key_Space);
  EXPECT_EQ(dialogPresses, pressed + 1);
  EXPECT_TRUE(popup.popup()->isAncestorOf(QApplication::focusWidget()));
  EXPECT_EQ(screenPresses, 0);

  popup.remove();
  QApplication::processEvents();
  // The popup gives the focus back to the control that had it before, and from then on Space
  // presses that control again.
  EXPECT_EQ(QApplication::focusWidget(), below);  // back where it was
  QTest::keyClick(below, Qt::Key_Space);
  EXPECT_EQ(screenPresses, 1);
}

TEST(ToastTest, KindsDurationsAndReplacement) {
  // Declared first so that it is destroyed last: the handle below may still cancel a timer, and
  // cancelling reaches into this object.
  ManualOverlayTimers timers;
  const Theme theme = Theme::light();
  QWidget window;
  showAt(&window, 800, 600);
  HalvexToast handle(&window, theme);
  struct Case {
    ToastKind kind;
    std::optional<int> seconds;
    std::chrono::milliseconds lasts;
    QRgb background, accent, foreground;
  };
  // Where no seconds are given, 5s are expected; a given number is used as it is.
  const Case cases[] = {
      {ToastKind::info, 1, 1s, 0xFF8AADBD, 0xFF437FA3, 0xFF000000},
      {ToastKind::success, std::nullopt, 5s, 0xFFB6DBAB, 0xFF6AC259, 0xFF000000},
      {ToastKind::warning, 2, 2s, 0xFFFADA66, 0xFFE0A715, 0xFF000000},
      {ToastKind::error, std::nullopt, 5s, 0xFFBD4C44, 0xFFA40606, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    ToastContent content;
    content.title = QStringLiteral("Title");
    handle.show(c.kind, content, c.seconds);
    ASSERT_NE(handle.toast(), nullptr);
    EXPECT_EQ(argb(handle.toast()->backgroundColor()), c.background);
    EXPECT_EQ(argb(handle.toast()->accentColor()), c.accent);
    EXPECT_EQ(argb(handle.toast()->foregroundColor()), c.foreground);
    EXPECT_EQ(argb(handle.toast()->titleText()->style().resolvedColor()), c.foreground);
    // One millisecond before the end the toast must still be there. The next advance() reaches the
    // end exactly, and a timer due at that very moment fires too.
    timers.advance(c.lasts - 1ms);
    EXPECT_NE(handle.toast(), nullptr);
    timers.advance(1ms);
    EXPECT_EQ(handle.toast(), nullptr);
  }
  // A second info toast within the second replaces the first and lasts its own second.
  handle.showInfoToast(QStringLiteral("one"));
  timers.advance(600ms);
  // Counted from the first toast, which would end at 1000 ms: the second starts at 600 and ends at
  // 1600, so it is still up at 1200 and gone after 400 more. One pending timer shows that the
  // first was cancelled.
  handle.showInfoToast(QStringLiteral("two"));
  EXPECT_EQ(timers.pending(), 1u);
  timers.advance(600ms);
  ASSERT_NE(handle.toast(), nullptr);
  EXPECT_EQ(handle.toast()->titleText()->text(), QStringLiteral("two"));
  timers.advance(400ms);
  EXPECT_EQ(handle.toast(), nullptr);
  handle.remove();  // after the timer: nothing happens
}

TEST(ToastTest, PlacementByWindowWidth) {
  ManualOverlayTimers timers;
  const Theme theme = Theme::light();
  for (int width : {480, 481, 1280}) {
    QWidget window;
    showAt(&window, width, 700);
    HalvexToast handle(&window, theme);
    handle.showInfoToast(QStringLiteral("Copied"));
    const QRect r = handle.toast()->geometry();
    // Up to 480 the toast spans the window less 16 on both sides, so it is 448 wide at 480. From
    // 481 on it is 360 wide and sits at the lower left, 32 from both edges.
    if (width <= 480) {
      EXPECT_EQ(r.left(), 16) << width;
      EXPECT_EQ(r.width(), width - 32) << width;
      EXPECT_EQ(r.top(), 80) << width;
    } else {
      EXPECT_EQ(r.left(), 32) << width;
      EXPECT_EQ(r.width(), 360) << width;
      // QRect::bottom() is one less than the lower edge, so 1 is added to compare with 700 - 32 =
      // 668.
      EXPECT_EQ(r.bottom() + 1, 700 - 32) << width;
    }
  }
}

TEST(ToastTest, CardRowsByContent) {
  ManualOverlayTimers timers;
  const Theme theme = Theme::light();
  int closes = 0;
  struct Case {
    const char* what;
    bool title, content, close;
    bool header, contentRow, closeInHeader, closeInContent;
  };
  // The first three flags are what the toast is given, the other four what it should build. A
  // title makes a header, and so does a close button without content. The close button sits in the
  // header if there is one, otherwise in the content row. A toast given nothing still has its
  // content row.
  const Case cases[] = {
      {"content only", false, true, false, false, true, false, false},
      {"content and close", false, true, true, false, true, false, true},
      {"close only", false, false, true, true, false, true, false},
      {"title content close", true, true, true, true, true, true, false},
      {"nothing", false, false, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    ToastContent content;
    if (c.title) content.title = QStringLiteral("Saved");
    if (c.content) content.content = QStringLiteral("The report was saved.");
    if (c.close) content.onClosePressed = [&] { ++closes; };
    Toast toast(theme, ToastKind::success, content);
    EXPECT_EQ(toast.header() != nullptr, c.header) << c.what;
    EXPECT_EQ(toast.contentRow() != nullptr, c.contentRow) << c.what;
    EXPECT_EQ(toast.closeButton() && toast.header() && toast.header()->isAncestorOf(toast.closeButton()), c.closeInHeader) << c.what;
    EXPECT_EQ(toast.closeButton() && toast.contentRow() && toast.contentRow()->isAncestorOf(toast.closeButton()), c.closeInContent)
        << c.what;
  }
  // The close button only reports: the toast stays until its timer.
  QWidget window;
  showAt(&window, 800, 600);
  HalvexToast handle(&window, theme);
  ToastContent content;
  content.title = QStringLiteral("Saved");
  content.onClosePressed = [&] { ++closes; };
  handle.showSuccessToast(content);
  QTest::mouseClick(handle.toast()->closeButton(), Qt::LeftButton);
  EXPECT_EQ(closes, 1);
  EXPECT_NE(handle.toast(), nullptr);
  timers.advance(5s);
  EXPECT_EQ(handle.toast(), nullptr);
}

TEST(ToastTest, OutlivesItsHandleSafely) {
  ManualOverlayTimers timers;
  const Theme theme = Theme::light();
  QWidget window;
  showAt(&window, 800, 600);
  int actions = 0;
  // Screens capture their handle in the close callback and drop it when they go.
  auto shown = [&](bool withButtons) {
    // The handle is local and goes away on return, while the card stays in the window. From then
    // on raw points to a destroyed object, so the callbacks that hold it must not run any more.
    auto handle = HalvexToast::of(&window, theme);
    HalvexToast* raw = handle.get();
    ToastContent content;
    content.title = QStringLiteral("No workflow selected");
    content.onClosePressed = [raw] { raw->remove(); };
    if (withButtons) content.primaryButton = button(theme, "Show", [&actions, raw] {
      ++actions;
      raw->remove();
    });
    handle->showWarningToast(content, 3);
    QPointer<Toast> card = handle->toast();
    return card;
  };
  struct Case {
    const char* what;
    bool withButtons;
    std::function<void(Toast*)> act;
  };
  const Case cases[] = {
      {"left alone: goes on time", false, [&](Toast*) { timers.advance(3s); }},
      {"closed", false, [](Toast* card) { QTest::mouseClick(card->closeButton(), Qt::LeftButton); }},
      {"its action pressed", true,
       [](Toast* card) { QTest::mouseClick(card->buttonRow()->findChild<HalvexButton*>(), Qt::LeftButton); }},
  };
  for (const Case& c : cases) {
    QPointer<Toast> card = shown(c.withButtons);
    ASSERT_TRUE(card) << c.what;
    // This uses 2s of the toast's 3s, so the card is still up when the case acts on it.
    timers.advance(2s);
    ASSERT_TRUE(card && card->isVisible()) << c.what;  // the handle is gone, the toast stays its time
    c.act(card);
    // deleteLater() only posts an event, which processEvents() would not carry out here, so
    // deferred deletions are delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card) << c.what;
    EXPECT_TRUE(HalvexOverlay::entriesOf(&window).empty()) << c.what;
    // A toast closed early must also cancel its timer, otherwise one would stay pending.
    EXPECT_EQ(timers.pending(), 0u) << c.what;
  }
  EXPECT_EQ(actions, 0);  // the gone owner's action never ran

  // A handle that outlives its toast is harmless.
  HalvexToast handle(&window, theme);
  handle.showInfoToast(QStringLiteral("Copied"));
  timers.advance(1s);
  EXPECT_EQ(handle.toast(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  handle.remove();
  handle.showInfoToast(QStringLiteral("Again"));
  EXPECT_NE(handle.toast(), nullptr);
}

TEST(ToastTest, DurationsBeyondTheTimerAreClamped) {
  EXPECT_EQ(clampedTimerInterval(std::chrono::milliseconds(1500)), 1500);
  // A year is 31,536,000,000 ms, more than the 2,147,483,647 an int can hold, so the largest int
  // is expected. A negative time becomes 0.
  EXPECT_EQ(clampedTimerInterval(std::chrono::hours(24 * 365)), std::numeric_limits<int>::max());
  EXPECT_EQ(clampedTimerInterval(std::chrono::milliseconds(-5)), 0);
  // A year-long toast through the Qt timers stays up (it does not fire at once).
  const Theme theme = Theme::light();
  QWidget window;
  showAt(&window, 800, 600);
  HalvexToast handle(&window, theme);
  ToastContent content;
  content.content = QStringLiteral("Stays");
  handle.showWarningToast(content, 365 * 24 * 3600);
  // No ManualOverlayTimers is installed here, so real time has to pass for a wrongly short timer
  // to fire.
  QTest::qWait(50);
  EXPECT_NE(handle.toast(), nullptr);
}

TEST(DialogTest, WidthAndButtonArrangement) {
  EXPECT_EQ(HalvexDialog::horizontalInset(391), 16);
  // The card is at most 360 wide and centred: (392 - 360) / 2 = 16 and (1000 - 360) / 2 = 320.
  // Below 392 the inset stays at 16 and the card shrinks instead.
  EXPECT_EQ(HalvexDialog::horizontalInset(392), 16);
  EXPECT_EQ(HalvexDialog::horizontalInset(1000), 320);
  EXPECT_EQ(HalvexDialog::rowThreshold(0.9), 250);
  // The window width from which the two buttons share a row: larger text needs more room, smaller
  // text less.
  EXPECT_EQ(HalvexDialog::rowThreshold(1.0), 300);
  EXPECT_EQ(HalvexDialog::rowThreshold(1.1), 350);
  const Theme theme = Theme::light();
  struct Case {
    int width;
    double scale;
    bool row;
    int cardWidth;
  };
  // With 16 on both sides the card is the window's width less 32: 299 gives 267 and 350 gives 318;
  // from 392 on it stays at 360. The pairs 299/300 and 349/350 sit at the row thresholds for the
  // scales 1.0 and 1.1.
  const Case cases[] = {{299, 1.0, false, 267}, {300, 1.0, true, 268}, {349, 1.1, false, 317}, {350, 1.1, true, 318},
                        {250, 0.9, true, 218},  {391, 1.0, true, 359},  {392, 1.0, true, 360}, {1200, 1.0, true, 360}};
  for (const Case& c : cases) {
    QWidget window;
    HalvexDialogOptions o;
    o.primaryButton = button(theme, "Write");
    o.secondaryButton = button(theme, "Cancel", [] {}, false);
    o.textScaleFactor = c.scale;
    HalvexDialog* dialog = HalvexDialog::warning(theme, QStringLiteral("Write"), new QWidget, o);
    // From here the window owns the dialog and deletes it at the end of each loop turn.
    dialog->setParent(&window);
    showAt(&window, c.width, 600);
    dialog->setGeometry(window.rect());
    QApplication::processEvents();
    EXPECT_EQ(dialog->buttonsInRow(), c.row) << c.width;
    EXPECT_EQ(dialog->card()->width(), c.cardWidth) << c.width;
    const QRect primary = o.primaryButton->geometry(), secondary = o.secondaryButton->geometry();
    if (c.row) {
      EXPECT_LT(primary.left(), secondary.left()) << c.width;
      // An odd width cannot be halved evenly, so a difference of one pixel is allowed.
      EXPECT_NEAR(primary.width(), secondary.width(), 1) << c.width;
    } else {
      EXPECT_LT(primary.top(), secondary.top()) << c.width;
      EXPECT_EQ(primary.width(), secondary.width()) << c.width;
    }
  }
}

TEST(DialogTest, KindsActionsAndClose) {
  const Theme theme = Theme::light();
  HalvexDialog* info = HalvexDialog::info(theme, QStringLiteral("About"), new QWidget);
  EXPECT_EQ(info->actions(), nullptr);
  EXPECT_EQ(info->closeButton(), nullptr);
  EXPECT_EQ(argb(info->kindColor()), 0xFF437FA3u);
  delete info;
  int closes = 0;
  QWidget window;
  HalvexDialogOptions o;
  o.onCloseButtonPressed = [&] { ++closes; };
  o.insetPadding = QMargins(40, 10, 40, 10);
  HalvexDialog* warning = HalvexDialog::warning(theme, QStringLiteral("Write"), new QWidget, o);
  warning->setParent(&window);
  showAt(&window, 1000, 600);
  warning->setGeometry(window.rect());
  EXPECT_EQ(argb(warning->kindColor()), 0xFFE0A715u);
  // 1000 - 40 - 40 = 920, so a given inset also lifts the limit of 360.
  EXPECT_EQ(warning->card()->width(), 920);  // the given inset at every width
  QTest::mouseClick(warning->closeButton(), Qt::LeftButton);
  EXPECT_EQ(closes, 1);
  HalvexDialog* error = HalvexDialog::error(theme, QStringLiteral("Failed"), new QWidget, o);
  EXPECT_EQ(argb(error->kindColor()), 0xFFA40606u);
  delete error;
}

TEST(ModalLayoutTest, HeaderBodyAndFooter) {
  const Theme theme = Theme::light();
  struct Case {
    const char* what;
    bool buttons, back;
    bool footer;
    QMargins padding;
  };
  // The top padding of 100 equals the header's height. A footer adds 68 at the bottom, and a back
  // callback alone is enough to get a footer.
  const Case cases[] = {
      {"nothing", false, false, false, QMargins(24, 100, 24, 0)},
      {"back only", false, true, true, QMargins(24, 100, 24, 68)},
      {"buttons", true, false, true, QMargins(24, 100, 24, 68)},
  };
  for (const Case& c : cases) {
    ModalLayoutOptions o;
    o.title = QStringLiteral("Settings");
    if (c.buttons) o.buttons = {button(theme, "Save")};
    if (c.back) o.onBack = [] {};
    ModalLayout modal(theme, o);
    EXPECT_EQ(modal.footer() != nullptr, c.footer) << c.what;
    EXPECT_EQ(modal.bodyPadding(), c.padding) << c.what;
    EXPECT_EQ(modal.header()->closeButton(), nullptr) << c.what;
  }
  ModalLayoutOptions given;
  given.bodyPadding = QMargins(1, 2, 3, 4);
  given.onBack = [] {};
  // A given padding is used unchanged, although onBack adds a footer that would otherwise make the
  // bottom 68.
  EXPECT_EQ(ModalLayout(theme, given).bodyPadding(), QMargins(1, 2, 3, 4));

  int closes = 0;
  ModalLayoutOptions disabled;
  disabled.title = QString(QStringLiteral("A very long modal title ")).repeated(8);
  disabled.onClose = [&] { ++closes; };
  // The close button is still built, but its clicks are ignored and it has the disabled colour.
  disabled.closeDisabled = true;
  ModalLayout modal(theme, disabled);
  showAt(&modal, 500, 400);
  ASSERT_NE(modal.header()->closeButton(), nullptr);
  QTest::mouseClick(modal.header()->closeButton(), Qt::LeftButton);
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(argb(modal.header()->closeButton()->currentLook().foreground), 0xFFC4C4C4u);
  EXPECT_TRUE(modal.header()->title()->isElided());
  EXPECT_EQ(modal.header()->height(), 100);
  EXPECT_EQ(HalvexModalFooter::sidePadding(480), 16);
  EXPECT_EQ(HalvexModalFooter::buttonSpacing(480), 8);
  EXPECT_EQ(HalvexModalFooter::sidePadding(481), 32);
  EXPECT_EQ(HalvexModalFooter::buttonSpacing(481), 12);
}

// A frame shown anew for every state keeps its body: taken over, the body sits where it sat the
// first time, inside one padding, however often the frame is rebuilt around it.
TEST(ModalLayoutTest, ABodyTakenOverKeepsItsPlace) {
  const Theme theme = Theme::light();
  auto* body = new QWidget;
  body->setMinimumSize(200, 120);
  std::unique_ptr<ModalLayout> modal;
  std::optional<QPoint> first;
  for (int shown = 0; shown < 4; ++shown) {
    SCOPED_TRACE(shown);
    ModalLayoutOptions o;
    o.title = QStringLiteral("Calibration");
    o.onBack = [] {};
    // The body is taken out before the old frame is replaced, since a Qt parent deletes its
    // children with it. The first round has no frame yet and uses the body made above.
    o.body = modal ? modal->takeBody() : body;
    ASSERT_EQ(o.body, body);
    modal = std::make_unique<ModalLayout>(theme, o);
    showAt(modal.get(), 500, 400);
    const QPoint at = body->mapTo(modal.get(), QPoint(0, 0));
    if (!first) first = at;
    EXPECT_EQ(at, *first);
    // The default padding applied once: left 24, top 100. If each rebuild nested another padding,
    // the second round would give (48, 200).
    EXPECT_EQ(at, QPoint(24, 100));
    EXPECT_EQ(body->width(), 500 - 48);
  }
  // Taking the body hands it back to the test, which deletes it below; a second take finds nothing
  // left and returns null.
  EXPECT_EQ(modal->takeBody(), body);
  EXPECT_EQ(modal->takeBody(), nullptr);
  delete body;
}

}  // namespace
}  // namespace halvex::ui_library
