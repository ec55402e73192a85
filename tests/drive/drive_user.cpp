/*
 * Plays a user at the program's window, from inside the same process. The shown widgets are
 * flattened into spots, a text with its widget and rectangle, and the finders pick one of them by
 * its text, preferring one that a click would reach. Waiting means processing events until a
 * condition holds, and the clicks, keys and wheel turns are then sent as synthetic Qt events,
 * after which the event loop is drained so that the next step meets a settled window. A step that
 * cannot go on takes a picture and throws DriveStop, while the layout expectations record a test
 * failure and let the road continue.
 */
#include "drive/drive_user.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QWheelEvent>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/dropdown/dropdown.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/headers/header_navigation_actions.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/layouts/halvex_paragraph.h"
#include "halvex_ui_library/navigation_bar/mobile_navigation_bar.h"
#include "halvex_ui_library/overlays/halvex_overlay.h"
#include "support/event_loop.h"
#include "ui/common/common_widgets.h"

namespace halvex::drive {

namespace fs = std::filesystem;
using ui_library::StyledText;

namespace {

// The text as the user reads it: no markup, and no invisible break opportunities (long paths carry
// zero-width spaces so they can wrap).
QString plain(const QString& text) {
  // The zero-width space is not white space to simplified(), so it is removed by hand: "a",
  // U+200B, "b" gives "ab". Searches compare with the result of this, so the texts they look for
  // must be free of markup and doubled spaces too.
  QString flat = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
  flat.remove(QChar(0x200B));
  return flat.simplified();
}

// Drops the ampersand that marks a shortcut letter and keeps an escaped one: "&Open" gives "Open",
// and in "Save && Close" the first ampersand is followed by another and stays while the second
// goes, giving "Save & Close".
QString menuText(const QString& text) {
  QString shown = text;
  shown.remove(QRegularExpression("&(?!&)"));
  return shown.simplified();
}

// The program's visible windows, menus and popups before the main window.
std::vector<QWidget*> shownWindows() {
  // Qt promises no order for its top-level widgets. Putting pop-ups and tool tips first makes a
  // search that takes the first match find an open menu's entry before the same text in the window
  // behind it.
  std::vector<QWidget*> tops, mains;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    const auto type = top->windowType();
    (type == Qt::Popup || type == Qt::ToolTip ? tops : mains).push_back(top);
  }
  tops.insert(tops.end(), mains.begin(), mains.end());
  return tops;
}

// One widget can give several spots, each with a rectangle in the widget's own coordinates. The
// composite widgets come first and return early, so the general case at the end does not add a
// second text for them.
void addSpotsOf(QWidget* widget, std::vector<Spot>& spots) {
  // Empty texts are dropped here, so an unset label or error leaves no spot behind.
  auto add = [&](const QString& text, QRect rect) {
    const QString shown = plain(text);
    if (!shown.isEmpty()) spots.push_back({widget, rect, shown});
  };
  if (auto* bar = qobject_cast<ui_library::MobileNavigationBar*>(widget)) {
    for (int i = 0; i < static_cast<int>(bar->items().size()); ++i) add(bar->items()[i].label, bar->entryRect(i));
    return;
  }
  if (auto* menu = qobject_cast<QMenu*>(widget)) {
    for (QAction* action : menu->actions()) {
      if (action->isVisible() && !action->isSeparator())
        spots.push_back({widget, menu->actionGeometry(action), menuText(action->text())});
    }
    return;
  }
  if (auto* paragraph = qobject_cast<ui_library::HalvexParagraph*>(widget)) {
    if (paragraph->title()) add(*paragraph->title(), widget->rect());
    add(paragraph->text(), widget->rect());
    return;
  }
  // Both texts share the whole rectangle, so a click on the label lands in the middle of the
  // dropdown just as a click on the value does.
  if (auto* dropdown = qobject_cast<ui_library::Dropdown*>(widget)) {
    add(dropdown->shownText(), widget->rect());
    add(dropdown->labelText(), widget->rect());
    return;
  }
  if (auto* field = qobject_cast<ui_library::TextInputField*>(widget)) {
    // The label and the error line are painted above and below the field itself.
    const QRect box = field->fieldRect();
    // With no room above the field the label gets the whole widget as its spot. The error takes
    // the strip below: in a widget 80 px high whose field ends at y 59 it starts at 60 and is 20
    // px high, and the height stays at least 1 so that the rectangle is never empty.
    add(field->labelText(), box.top() > 0 ? QRect(0, 0, widget->width(), box.top()) : widget->rect());
    add(field->shownErrorText(), QRect(0, box.bottom() + 1, widget->width(), std::max(1, widget->height() - box.bottom() - 1)));
    return;
  }
  const QString text = ownText(widget);
  if (!text.isEmpty()) add(text, widget->rect());
}

// The widget a user's click at the spot reaches, climbing past widgets that let the mouse through.
bool reaches(QWidget* hit, QWidget* widget) {
  // A hit on the widget or on something inside it counts. A hit on an ancestor counts when each
  // widget from the target up to that ancestor lets the mouse through, as with a mouse-transparent
  // label on a button: the button gets the click, and that is what a click on the label means.
  if (hit == widget || widget->isAncestorOf(hit)) return true;
  if (!hit->isAncestorOf(widget)) return false;
  for (QWidget* w = widget; w != nullptr && w != hit; w = w->parentWidget())
    if (!w->testAttribute(Qt::WA_TransparentForMouseEvents)) return false;
  return true;
}

// Names a widget for failure messages by class, object name and the first 40 characters of its
// text; null is allowed and gives "nothing".
std::string describe(const QWidget* widget) {
  if (widget == nullptr) return "nothing";
  QString text = ownText(widget);
  return std::string(widget->metaObject()->className()) + (widget->objectName().isEmpty() ? "" : " " + widget->objectName().toStdString()) +
         (text.isEmpty() ? "" : " \"" + text.left(40).toStdString() + "\"");
}

// Makes a step's name fit for a file name: "device view" becomes "device_view". The cast matters
// because isalnum is undefined for negative char values, which bytes beyond ASCII can have.
std::string safeName(const std::string& step) {
  std::string name;
  for (char c : step) name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
  return name;
}

// Takes the largest of the card's minimum hint, its height for its present width, and what its
// layout asks for. Wrapped text needs more height in a narrow card, which the plain hint may not
// tell: 40, 120 and 110 px give 120.
int neededHeight(QWidget* card) {
  int needed = card->minimumSizeHint().height();
  if (card->hasHeightForWidth()) needed = std::max(needed, card->heightForWidth(card->width()));
  if (QLayout* layout = card->layout()) {
    needed = std::max(needed, layout->hasHeightForWidth() ? layout->totalHeightForWidth(card->width())
                                                          : layout->totalMinimumSize().height());
  }
  return needed;
}

// Gives a card a recognisable name in a failure message. Hidden children are searched as well, and
// a card without text gives an empty string.
QString firstTextIn(QWidget* widget) {
  for (QWidget* child : widget->findChildren<QWidget*>()) {
    const QString text = ownText(child);
    if (!text.isEmpty()) return text;
  }
  return {};
}

}  // namespace

// Each size is one more run of the roads instantiated with this list. The size's name becomes part
// of the test name, which GoogleTest requires to be unique, so a size must not be listed twice.
std::vector<DriveSize> driveSizes() { return {{1366, 768}, {1280, 720}, {1920, 1080}, {400, 800}}; }

std::vector<DriveSize> driveSizesWithSmallScreen() {
  std::vector<DriveSize> sizes = driveSizes();
  sizes.push_back({1024, 600});
  return sizes;
}

// The text a single widget stands for, tried from the specific types to the general ones. A type
// with its own branch here does not reach the accessible name, even when its text is empty;
// buttons are the exception.
QString ownText(const QWidget* widget) {
  if (auto* text = qobject_cast<const StyledText*>(widget)) return plain(text->text());
  if (auto* label = qobject_cast<const QLabel*>(widget)) return plain(label->text());
  if (auto* entry = qobject_cast<const ui_library::OptionsListEntry*>(widget)) return plain(entry->item().text);
  if (auto* entry = qobject_cast<const ui_library::HeaderNavigationEntry*>(widget)) return plain(entry->item().label);
  // A button without text, such as one with just an icon, falls through to its accessible name.
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    if (!button->text().isEmpty()) return menuText(button->text());
  }
  // An empty field reads as its placeholder, as on the screen, so a search for the placeholder
  // stops matching once something is typed.
  if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return plain(edit->text().isEmpty() ? edit->placeholderText() : edit->text());
  return plain(widget->accessibleName());
}

// In coordinates of the widget's own top-level window, which for a menu is the menu and not the
// main window.
QPoint Spot::centre() const { return widget ? widget->mapTo(widget->window(), rect.center()) : QPoint(); }

// Only the middle of the rectangle is tested, because that is where click() presses: a 100 x 20
// spot is tested at 49,9 and stays hittable when just its left edge is covered. The visible region
// rules out clipping by parents, and childAt then finds whatever lies on top at that point.
bool Spot::isHittable() const {
  if (!widget || !widget->isVisible()) return false;
  if (!widget->visibleRegion().contains(rect.center())) return false;
  QWidget* window = widget->window();
  const QPoint at = centre();
  if (!window->rect().contains(at)) return false;
  // childAt gives null where no child lies, and the window itself then takes the click, as in a
  // menu that paints its own entries.
  QWidget* hit = window->childAt(at);
  return reaches(hit != nullptr ? hit : window, widget);
}

// Words the reason for a spot that isHittable() refused. For a hittable spot it would merely name
// the widget that takes the click.
QString Spot::coveredBy() const {
  if (!widget) return "gone";
  QWidget* window = widget->window();
  if (!window->rect().contains(centre())) return "outside the window";
  if (!widget->visibleRegion().contains(rect.center())) return "cut off by a parent or hidden behind a sibling";
  QWidget* hit = window->childAt(centre());
  return QString::fromStdString(describe(hit != nullptr ? hit : window));
}

// Walks the whole widget tree on each call, so the result is a snapshot that goes stale as soon as
// events run. A shown dialog with a parent can come up twice, as a window of its own and as its
// parent's child; the finders take one match, so that does no harm to them.
std::vector<Spot> visibleSpots() {
  std::vector<Spot> spots;
  for (QWidget* top : shownWindows()) {
    addSpotsOf(top, spots);
    for (QWidget* child : top->findChildren<QWidget*>()) {
      if (child->isVisible()) addSpotsOf(child, spots);
    }
  }
  return spots;
}

namespace {

// Notes every plain window shown beside the user's one.
class WindowWatch final : public QObject {
public:
  // The list is held by reference and must outlive the filter.
  WindowWatch(QWidget* window, std::vector<QString>& stray) : window_(window), stray_(stray) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Installed on the application, the filter sees the events of all its objects, hence the
    // widget check before the cast. It returns false in each case so that the event still reaches
    // its receiver.
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // Pop-ups, tool tips and tool windows have another window type and pass unnoted. The cast also
    // lets a dialog pass that was given the flags of a plain window.
    if (widget->isWindow() && widget != window_ && widget->windowType() == Qt::Window &&
        qobject_cast<QDialog*>(widget) == nullptr)
      stray_.push_back(QString::fromUtf8(widget->metaObject()->className()) + " " + widget->objectName());
    return false;
  }

private:
  // Becomes null when the window is destroyed, so the filter does not compare with a dangling
  // address.
  QPointer<QWidget> window_;
  std::vector<QString>& stray_;
};

}  // namespace

DriveUser::DriveUser(QWidget* window, std::string road, DriveSize size)
    : window_(window), road_(std::move(road)), size_(size) {
  // An empty variable counts as unset, since an empty root would put the pictures relative to the
  // working directory.
  const char* folder = std::getenv("HALVEX_DRIVE_PICTURES");
  const fs::path root = folder != nullptr && *folder != '\0' ? fs::path(folder) : fs::path(HALVEX_BINARY_DIR) / "drive_pictures";
  pictures_ = root / road_ / size_.name();
  // Clears what an earlier run left for this road and size, so that the numbered pictures in the
  // folder belong to one run.
  fs::remove_all(pictures_);
  fs::create_directories(pictures_);
  // The window keeps the size it started with (the road's, or the one the program chose).
  windowWatch_ = std::make_unique<WindowWatch>(window_, strayWindows_);
  qApp->installEventFilter(windowWatch_.get());
  // The user's window has the keyboard, as on a desktop after the start.
  window_->activateWindow();
  // A window that stays inactive fails the test but does not end the road, because ADD_FAILURE
  // returns normally.
  if (!waitUntil([this] { return window_->isActiveWindow(); }, 2s)) ADD_FAILURE() << "the window does not get active";
}

namespace {

// The top of what the window shows: its top-most overlay entry (a dialog, a modal window), else
// the window itself.
QWidget* topLayerOf(QWidget* window) {
  // Entries are read from the back, where the top-most one is; null and hidden entries are passed
  // over, so a closed dialog does not hide the layer below it.
  const auto entries = ui_library::HalvexOverlay::entriesOf(window);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (*it != nullptr && (*it)->isVisible()) return *it;
  return window;
}

// A shown spot the user can hit, else one in the top layer (to scroll to), else any.
std::optional<Spot> bestSpot(QWidget* window, const std::function<bool(const QString&)>& matches) {
  // A hittable match wins at once, wherever it is. Otherwise the top layer goes first: with
  // "Close" on the covered page and also scrolled out of view in a dialog, the dialog's is
  // returned, which scrolling can bring into reach.
  QWidget* top = topLayerOf(window);
  std::optional<Spot> inTop, any;
  for (const Spot& spot : visibleSpots()) {
    if (!matches(spot.text)) continue;
    if (spot.isHittable()) return spot;
    if (!inTop && (spot.widget == top || top->isAncestorOf(spot.widget))) inTop = spot;
    if (!any) any = spot;
  }
  return inTop ? inTop : any;
}

}  // namespace

QWidget* DriveUser::topLayer() const { return topLayerOf(window_); }

// Unlike find(), this does not care whether the spot can be clicked, and it ignores a match
// outside the top layer, a menu in a window of its own included.
std::optional<Spot> DriveUser::findInTopLayer(const QString& text) const {
  QWidget* top = topLayer();
  for (const Spot& spot : visibleSpots())
    if (spot.text == text.simplified() && (spot.widget == top || top->isAncestorOf(spot.widget))) return spot;
  return std::nullopt;
}

// The whole text must match, with upper and lower case told apart. The result may be a spot that
// is covered or out of view, so a found text is not yet a clickable one.
std::optional<Spot> DriveUser::find(const QString& text) const {
  const QString wanted = text.simplified();
  return bestSpot(window_, [&](const QString& shown) { return shown == wanted; });
}

std::optional<Spot> DriveUser::findContaining(const QString& part) const {
  const QString wanted = part.simplified();
  return bestSpot(window_, [&](const QString& shown) { return shown.contains(wanted); });
}

// The program lives in this process, so the wait has to process its events; a plain sleep would
// hold up the very thing waited for. The condition is evaluated repeatedly and should be cheap and
// repeatable.
bool DriveUser::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  return test::processEventsUntil(condition, timeout);
}

namespace {
// Found, then found again once the event loop is idle: a widget just built is not yet where it is
// drawn, and the user acts on what is drawn.
std::optional<Spot> settled(const std::function<std::optional<Spot>()>& find) {
  // The second search can come up empty when the text went away while the events ran; the waiting
  // caller then simply tries again.
  if (!find()) return std::nullopt;
  test::drainEvents();
  return find();
}
}  // namespace

// The dereference at the end relies on stop() throwing: past it, the spot is set.
Spot DriveUser::waitFor(const QString& text, std::chrono::milliseconds timeout) {
  std::optional<Spot> spot;
  if (!waitUntil([&] { return (spot = settled([&] { return find(text); })).has_value(); }, timeout))
    stop("\"" + text.toStdString() + "\" is not shown");
  return *spot;
}

Spot DriveUser::waitForContaining(const QString& part, std::chrono::milliseconds timeout) {
  std::optional<Spot> spot;
  if (!waitUntil([&] { return (spot = settled([&] { return findContaining(part); })).has_value(); }, timeout))
    stop("no text with \"" + part.toStdString() + "\" is shown");
  return *spot;
}

// When several of the texts are shown, the one listed first is the answer, so the order of the
// list is a priority. The list must not be empty, as the failure message quotes its first entry.
QString DriveUser::waitForAny(const std::vector<QString>& texts, std::chrono::milliseconds timeout) {
  QString found;
  const bool shown = waitUntil(
      [&] {
        for (const auto& text : texts) {
          if (find(text)) {
            found = text;
            return true;
          }
        }
        return false;
      },
      timeout);
  if (!shown) stop("none of the expected texts is shown, first \"" + texts.front().toStdString() + "\"");
  return found;
}

// Gone means without a spot at all: a text covered by a dialog or scrolled out of view still
// counts as there.
bool DriveUser::waitGone(const QString& text, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return !find(text).has_value(); }, timeout);
}

// The strict form of a click: no waiting and no scrolling, and a spot that a real mouse would not
// reach stops the road with the name of what is in the way.
void DriveUser::click(const Spot& spot) {
  if (!spot.widget) stop("\"" + spot.text.toStdString() + "\" went away before the click");
  if (!spot.isHittable())
    stop("\"" + spot.text.toStdString() + "\" cannot be clicked: " + spot.coveredBy().toStdString());
  // The events go to the window and not to the widget, so Qt chooses the receiver itself, as it
  // does for a real mouse.
  QWindow* window = spot.top()->windowHandle();
  // A click on a window that lost the keyboard (to a closed top-level) gives it back, as the
  // desktop's window manager does.
  if (QWidget* clicked = spot.top()->window(); !clicked->isActiveWindow()) {
    clicked->activateWindow();
    waitUntil([clicked] { return clicked->isActiveWindow(); }, 2s);
  }
  const QPoint at = spot.centre();
  // Moving there first gives the widgets their enter and hover events before the press.
  QTest::mouseMove(window, at);
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
  test::drainEvents();
}

// Waits, scrolls if needed, then clicks. A failed scroll is not checked here, since click(spot)
// stops on a spot still out of reach and says why. The returned spot is the one clicked, whose
// widget may be gone by then.
Spot DriveUser::click(const QString& text, std::chrono::milliseconds timeout) {
  Spot spot = waitFor(text, timeout);
  if (!spot.isHittable()) {
    // Shown but out of view: the user scrolls to it first.
    scrollIntoView(spot.widget);
    if (auto again = find(text)) spot = *again;
  }
  click(spot);
  return spot;
}

// The click goes to the middle of the widget. The spot is built anew after scrolling, because the
// widget's size or text may have changed meanwhile.
void DriveUser::clickWidget(QWidget* widget) {
  if (widget == nullptr) stop("no widget to click");
  if (!Spot{widget, widget->rect(), ownText(widget)}.isHittable()) scrollIntoView(widget);
  click(Spot{widget, widget->rect(), ownText(widget)});
}

// Looks for a button by the text in its options, which leaves out other widgets showing the same
// words. The first match is taken without regard to whether it can be clicked, and the given text
// is compared as it is, without simplifying its spaces.
void DriveUser::clickButton(const QString& text, std::chrono::milliseconds timeout) {
  ui_library::HalvexButton* button = nullptr;
  const bool found = waitUntil(
      [&] {
        for (auto* candidate : shown<ui_library::HalvexButton>())
          if (plain(candidate->options().text) == text) {
            button = candidate;
            return true;
          }
        return false;
      },
      timeout);
  if (!found) stop("no button \"" + text.toStdString() + "\"");
  clickWidget(button);
}

// For widgets without a text to search for. Being hittable is part of the wait, so an icon under a
// closing dialog is waited for, but one out of view is not scrolled to. Of several with the same
// name the first hittable one is clicked.
void DriveUser::clickIcon(const QString& objectName, std::chrono::milliseconds timeout) {
  QWidget* icon = nullptr;
  const bool shown = waitUntil(
      [&] {
        for (QWidget* widget : window_->findChildren<QWidget*>(objectName)) {
          if (widget->isVisible() && Spot{widget, widget->rect(), {}}.isHittable()) {
            icon = widget;
            return true;
          }
        }
        return false;
      },
      timeout);
  if (!shown) stop("no \"" + objectName.toStdString() + "\" the user can click");
  click(Spot{icon, icon->rect(), objectName});
}

// Climbs from the label until a parent holds a visible line edit and takes the first one in it.
// Label and field should therefore share a parent in which no other field comes first.
void DriveUser::fillIn(const QString& label, const QString& text) {
  const Spot spot = waitFor(label);
  QLineEdit* field = nullptr;
  for (QWidget* w = spot.widget; w != nullptr && field == nullptr; w = w->parentWidget()) {
    for (auto* edit : w->findChildren<QLineEdit*>())
      if (edit->isVisible()) {
        field = edit;
        break;
      }
  }
  if (field == nullptr) stop("no text field labelled \"" + label.toStdString() + "\"");
  clickWidget(field);
  // The window's own focus widget is accepted too, since the application has none while the window
  // is inactive.
  if (QApplication::focusWidget() != field && window_->focusWidget() != field) stop("a click on the field \"" + label.toStdString() + "\" gives it no focus");
  // With everything selected, the first typed character replaces the old value. An empty text
  // types nothing, so the old value then stays in the field.
  key(Qt::Key_A, Qt::ControlModifier);
  type(text);
}

// Where a key goes, as Qt hands it on: to an open pop-up (a menu) first, else to the focus.
QWidget* DriveUser::keyboardTarget() const {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
  return QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window_->focusWidget();
}

void DriveUser::type(const QString& text) {
  QWidget* focus = keyboardTarget();
  if (focus == nullptr) stop("nothing has the keyboard focus to type \"" + text.toStdString() + "\" into");
  // One key at a time: the first may open a pop-up that takes the next ones.
  for (const QChar c : text) {
    QTest::keyClicks(keyboardTarget(), QString(c));
    test::drainEvents();
  }
}

// Without a focus the key goes to the window, so a key such as Escape can still be pressed, where
// type() would stop.
void DriveUser::key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWidget* focus = keyboardTarget();
  QTest::keyClick(focus != nullptr ? focus : window_, key, modifiers);
  test::drainEvents();
}

// Call this before the step that opens the dialog: a modal dialog blocks that step in its own
// event loop, where the timer still fires. One call answers one dialog, and an empty path cancels
// it. The field and buttons are found by the object names in Qt's own dialog, so a native one
// cannot be answered.
void DriveUser::answerFileDialog(const QString& path) {
  auto* timer = new QTimer(window_);
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, window_, [this, timer, path] {
    QFileDialog* dialog = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* shown = qobject_cast<QFileDialog*>(top); shown != nullptr && shown->isVisible()) dialog = shown;
    if (dialog == nullptr) return;
    // Stopped before the first click, because the clicks below process events and another tick
    // would answer the same dialog again.
    timer->stop();
    timer->deleteLater();
    // Noted before the answer, as the dialog may not outlive it.
    fileDialogTitles_.push_back(dialog->windowTitle());
    fileDialogFolders_.push_back(dialog->directory().absolutePath());
    // Inside the dialog's own loop: a step that cannot go on fails the test and cancels.
    try {
      auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
      auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
      if (field == nullptr || buttons == nullptr) throw DriveStop("the file dialog has no name field or buttons");
      if (path.isEmpty()) {
        snap("file_dialog");
        clickWidget(buttons->button(QDialogButtonBox::Cancel));
        return;
      }
      clickWidget(field);
      field->selectAll();
      // Sent straight to the field: type() follows the active pop-up and could hand the rest of
      // the path to the completion list.
      QTest::keyClicks(field, path);
      test::drainEvents();
      // The name completion's list would cover the buttons.
      if (field->completer() != nullptr && field->completer()->popup()->isVisible())
        QTest::keyClick(field->completer()->popup(), Qt::Key_Escape);
      snap("file_dialog");
      // A dialog for opening has an Open button and one for saving has Save, so whichever exists
      // is the accepting one.
      QAbstractButton* accept = buttons->button(QDialogButtonBox::Open);
      if (accept == nullptr) accept = buttons->button(QDialogButtonBox::Save);
      if (accept == nullptr) throw DriveStop("the file dialog has no accepting button");
      clickWidget(accept);
    } catch (const DriveStop& stopped) {
      ADD_FAILURE() << stopped.what();
      // Ends the dialog's loop; otherwise the step that opened it would stay blocked.
      dialog->reject();
    }
  });
  timer->start();
}

// The point is in window coordinates. Positive steps turn the wheel towards the start of the page:
// Qt counts 120 units to a notch, so -1 sends -120 and scrolls down by one.
void DriveUser::wheel(QPoint inWindow, int steps) {
  QWidget* hit = window_->childAt(inWindow);
  if (hit == nullptr) hit = window_;
  // As Qt hands a wheel turn on: to the widget under the mouse, then up through its parents until
  // one takes it.
  for (QWidget* w = hit; w != nullptr; w = w->parentWidget()) {
    const QPoint local = w->mapFrom(window_, inWindow);
    // A new event for each parent, because the position is relative to the receiver.
    QWheelEvent event(local, w->mapToGlobal(local), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
    if (event.isAccepted() || w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation)) break;
  }
  test::drainEvents();
}

// Prefers the nearest area that has something to scroll: for a label in a list with range 0 on a
// page with range 600 it answers the page. If none can scroll, the nearest one is returned, and
// null if there is none. The viewport test leaves out widgets that belong to an area but do not
// move with its content.
QAbstractScrollArea* scrollAreaOf(const QWidget* widget) {
  QAbstractScrollArea* nearest = nullptr;
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w != nullptr; w = w->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(w);
    if (area == nullptr || !area->viewport()->isAncestorOf(widget)) continue;
    if (area->verticalScrollBar()->maximum() > 0) return area;
    if (nearest == nullptr) nearest = area;
  }
  return nearest;
}

// Scrolls with wheel turns as a user would, looking again after each notch. True can also mean
// that the page is at its end with the widget still covered, so a caller that wants to click must
// test the spot itself. The limit of 400 notches ends a search that gets nowhere.
bool DriveUser::scrollIntoView(QWidget* widget) {
  if (widget == nullptr) return false;
  QAbstractScrollArea* area = scrollAreaOf(widget);
  if (area == nullptr) return Spot{widget, widget->rect(), {}}.isHittable();
  QWidget* viewport = area->viewport();
  for (int turn = 0; turn < 400; ++turn) {
    const QRect box(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    const QRect view = viewport->rect();
    // A widget taller than the view cannot lie inside it and counts as in view once its top has
    // reached the view's top: in a view of 600 px, one of 900 px does not count with its top at
    // 250 but does at -30.
    const bool inView = box.height() <= view.height() ? view.contains(box)
                                                       : box.top() <= view.top() + 1 && box.bottom() >= view.top();
    // A footer or header laid over the page covers part of its view: in view there is not yet
    // in reach, and a page that can go on scrolling brings it out from under them.
    const bool covered = inView && !Spot{widget, widget->rect(), {}}.isHittable();
    if (inView && !covered) return true;
    const int before = area->verticalScrollBar()->value();
    // A covered widget moves towards the middle: with its centre at 580 in a view of 600 px the
    // page scrolls down, which lifts it off a footer. Otherwise a widget above the view scrolls up
    // and one below it scrolls down.
    const int steps = covered ? (box.center().y() > view.center().y() ? -1 : 1) : box.top() < view.top() ? 1 : -1;
    if (covered && (steps < 0 ? before == area->verticalScrollBar()->maximum() : before == area->verticalScrollBar()->minimum()))
      return true;  // as far as it goes: the click names what covers it
    wheel(viewport->mapTo(window_, view.center()), steps);
    // An unmoved bar means it is at its end or something else took the wheel, and further turns
    // would do the same.
    if (area->verticalScrollBar()->value() == before) {
      std::fprintf(stderr, "drive: the page stays at %d of %d; %s at %d,%d in a view of %d\n", before,
                   area->verticalScrollBar()->maximum(), describe(widget).c_str(), box.top(), box.bottom(),
                   view.height());
      return false;
    }
  }
  return false;
}

// Stricter than click() about scrolling: a page that does not move stops the road here. The text
// is looked up again afterwards, so the answer describes the window as it is after scrolling.
Spot DriveUser::scrollTo(const QString& text, std::chrono::milliseconds timeout) {
  Spot spot = waitFor(text, timeout);
  if (!scrollIntoView(spot.widget)) stop("the wheel does not bring \"" + text.toStdString() + "\" into view");
  return *find(text);
}

void DriveUser::resize(DriveSize size) {
  // Set before the window has followed, so failures from here on name the size asked for. The
  // picture folder stays that of the starting size.
  size_ = size;
  window_->resize(size.size());
  if (!waitUntil([&] { return window_->size() == size.size(); }, 5s))
    ADD_FAILURE() << "the window did not take the size " << size.name() << " (it is " << window_->width() << "x"
                  << window_->height() << ")";
  test::drainEvents();
}

// grab() paints just the window itself, so menus and other top-level windows are drawn over it at
// their place on the screen; what reaches beyond the window's edges is cut off.
void DriveUser::snap(const std::string& step) {
  test::drainEvents();
  QImage picture = window_->grab().toImage();
  QPainter painter(&picture);
  for (QWidget* top : shownWindows()) {
    if (top == window_) continue;
    painter.drawPixmap(window_->mapFromGlobal(top->mapToGlobal(QPoint(0, 0))), top->grab());
  }
  painter.end();
  char number[8];
  // The number keeps the pictures in the order of the road: with step_ at 4, the step "device
  // view" is saved as 05_device_view.png.
  std::snprintf(number, sizeof number, "%02d", ++step_);
  const fs::path file = pictures_ / (std::string(number) + "_" + safeName(step) + ".png");
  if (!picture.save(QString::fromStdString(file.string()))) ADD_FAILURE() << "cannot save " << file;
}

// Asks whether the widget shows the text in full, by the means each type offers. Where an ellipsis
// is the sign of shortening, a text that contains one itself passes, as the two cannot be told
// apart.
bool textFits(const QWidget* widget, const QString& text) {
  if (auto* styled = qobject_cast<const StyledText*>(widget)) {
    if (styled->isElided()) return false;
    // With a line of 24 px and letters of 18 px the leading is 6: a height of 19 fits, since 19 +
    // 6 reaches 24, and 17 does not.
    const int needed = styled->hasHeightForWidth() ? styled->heightForWidth(styled->width()) : styled->sizeHint().height();
    // The last line's leading below its letters may go; the letters may not.
    const int leading = std::max(0, styled->minimumSizeHint().height() - QFontMetrics(styled->style().font()).height());
    // Heights are rounded up from fractions: one pixel is rounding.
    return styled->height() + std::max(leading, 1) >= needed;
  }
  if (auto* entry = qobject_cast<const ui_library::OptionsListEntry*>(widget))
    return !entry->shownText().contains(QChar(0x2026)) || text.contains(QChar(0x2026));
  if (auto* entry = qobject_cast<const ui_library::HeaderNavigationEntry*>(widget))
    return !entry->shownLabel().contains(QChar(0x2026)) || text.contains(QChar(0x2026));
  if (auto* paragraph = qobject_cast<const ui_library::HalvexParagraph*>(widget))
    return paragraph->height() >= paragraph->heightForWidth(paragraph->width());
  if (auto* button = qobject_cast<const ui_library::HalvexButton*>(widget)) return !button->isLabelElided();
  if (auto* bar = qobject_cast<const ui_library::MobileNavigationBar*>(widget)) {
    for (int i = 0; i < static_cast<int>(bar->items().size()); ++i)
      if (plain(bar->items()[i].label) == text) return !bar->shownLabel(i).contains(QChar(0x2026));
    return true;
  }
  if (auto* label = qobject_cast<const QLabel*>(widget)) {
    const QRect box = label->contentsRect();
    // Wrapped text can run out of height alone, while a single line must fit in both directions.
    if (label->wordWrap()) return label->heightForWidth(label->width()) <= label->height();
    const QFontMetrics metrics(label->font());
    return metrics.horizontalAdvance(text) <= box.width() && metrics.height() <= box.height();
  }
  if (auto* menu = qobject_cast<const QMenu*>(widget)) {
    Q_UNUSED(menu);
    return true;  // Qt sizes its menus to their entries
  }
  // For the remaining types the minimum size hint decides; an invalid hint means the widget states
  // no minimum, so nothing can be said to be missing.
  const QSize needed = widget->minimumSizeHint();
  return !needed.isValid() || (widget->width() >= needed.width() && widget->height() >= needed.height());
}

// Two separate checks, as a widget can be large enough for its text and still be cut by a parent.
// The whole rectangle must be visible, so scroll to the spot first.
void DriveUser::expectUnclipped(const Spot& spot) {
  if (!spot.widget) {
    ADD_FAILURE() << "\"" << spot.text.toStdString() << "\" went away";
    return;
  }
  EXPECT_TRUE(textFits(spot.widget, spot.text))
      << "\"" << spot.text.toStdString() << "\" does not fit its " << describe(spot.widget) << " of "
      << spot.widget->width() << "x" << spot.widget->height() << " (it asks for " << spot.widget->sizeHint().width()
      << "x" << (spot.widget->hasHeightForWidth() ? spot.widget->heightForWidth(spot.widget->width()) : spot.widget->sizeHint().height())
      << ") at " << size_.name();
  // What is left after taking away the visible part is the cut: with the lower 8 px of a 30 px
  // spot hidden, the message says 8 px of 30.
  const QRegion cut = QRegion(spot.rect).subtracted(spot.widget->visibleRegion());
  EXPECT_TRUE(cut.isEmpty()) << "\"" << spot.text.toStdString() << "\" is cut by its parents at " << size_.name()
                             << " (" << cut.boundingRect().height() << " px of " << spot.rect.height() << ")";
}

// Checks the cards below the given widget, not that widget itself; null means the whole window.
// Hidden cards are skipped, since their layout may not have been brought up to date.
void DriveUser::expectCardsLaidOut(QWidget* within) {
  QWidget* root = within != nullptr ? within : window_;
  std::vector<QWidget*> cards;
  for (auto* card : root->findChildren<ui_library::HalvexCard*>()) cards.push_back(card);
  for (auto* card : root->findChildren<ui_library::LabeledCard*>()) cards.push_back(card);
  for (auto* card : root->findChildren<ui::PlainCard*>()) cards.push_back(card);
  for (QWidget* card : cards) {
    if (!card->isVisible()) continue;
    const int needed = neededHeight(card);
    EXPECT_GE(card->height(), needed) << "the card \"" << firstTextIn(card).toStdString() << "\" is "
                                      << card->height() << " px high, its content needs " << needed << " px, at "
                                      << size_.name();
  }
}

// Must leave by throwing, since callers go on to use pointers and spots that are unset when it is
// called. The picture comes first, while the window still shows the state that stopped the road.
void DriveUser::stop(const std::string& why) {
  snap("stopped");
  // What the top of the window showed, so that a run's log alone tells where the road stood.
  QStringList texts;
  QWidget* top = topLayer();
  for (const Spot& spot : visibleSpots())
    if ((spot.widget == top || top->isAncestorOf(spot.widget)) && !spot.text.trimmed().isEmpty() && !texts.contains(spot.text))
      texts << spot.text.simplified();
  QString shown = texts.join(" | ");
  if (shown.size() > 800) shown = shown.left(800) + "...";
  throw DriveStop(why + " (at " + size_.name() + "; picture in " + pictures_.string() + "; shown: " + shown.toStdString() + ")");
}

}  // namespace halvex::drive
