#pragma once
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QAbstractScrollArea;

namespace halvex::drive {

using namespace std::chrono_literals;

// A place where the user sees a text: a widget, the part of it that shows the text (widget
// coordinates; the whole widget for most) and the text.
struct Spot {
  QPointer<QWidget> widget;
  QRect rect;
  QString text;

  QWidget* top() const { return widget ? widget->window() : nullptr; }
  // The spot's centre in its window.
  QPoint centre() const;
  // The user can hit the centre: inside every parent's visible part and not covered.
  bool isHittable() const;
  // What covers the centre, for messages.
  QString coveredBy() const;
};

// A step that cannot go on (a text that never shows, a widget the user cannot reach). The
// drive saves a picture of the window as it was and ends the road there.
class DriveStop : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The window sizes every road runs at: common laptop screens, a large one and a phone-like one.
struct DriveSize {
  int width;
  int height;
  std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
  QSize size() const { return {width, height}; }
};
std::vector<DriveSize> driveSizes();
// The same and a small laptop screen (1024 x 600), for the roads through the device view and the
// workflow dialogs, whose layout is the tightest there.
std::vector<DriveSize> driveSizesWithSmallScreen();

// Every text a user can see in the program's windows (the main window and any open menu),
// visible and not hidden behind a closed page, top window first.
std::vector<Spot> visibleSpots();
// The text a widget shows of its own (label, button, styled text, field, accessible name).
QString ownText(const QWidget* widget);

// A user at the program's window: finds what is shown by its text and works it with mouse and
// keyboard at the positions where it is drawn, and keeps a picture of every step.
class DriveUser {
public:
  DriveUser(QWidget* window, std::string road, DriveSize size);

  QWidget* window() const { return window_; }
  const DriveSize& size() const { return size_; }
  // The folder of this road's pictures at this size.
  const std::filesystem::path& pictures() const { return pictures_; }

  // --- finding
  std::optional<Spot> find(const QString& text) const;          // whole text, hittable first
  std::optional<Spot> findContaining(const QString& part) const;
  // The top of what is shown: the top-most dialog or modal window, else the window.
  QWidget* topLayer() const;
  std::optional<Spot> findInTopLayer(const QString& text) const;
  // Waits (bounded) until the text is shown; DriveStop with a picture when it is not.
  Spot waitFor(const QString& text, std::chrono::milliseconds timeout = 10s);
  Spot waitForContaining(const QString& part, std::chrono::milliseconds timeout = 10s);
  // Waits until one of the texts is shown; answers which.
  QString waitForAny(const std::vector<QString>& texts, std::chrono::milliseconds timeout = 10s);
  bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s);
  bool waitGone(const QString& text, std::chrono::milliseconds timeout = 10s);
  // Widgets of a type that are shown (visible in a visible window).
  template <typename T>
  std::vector<T*> shown() const {
    std::vector<T*> found;
    for (T* widget : window_->findChildren<T*>())
      if (widget->isVisible()) found.push_back(widget);
    return found;
  }

  // --- acting (each at the widget's place in the window; a covered or clipped target stops)
  void click(const Spot& spot);
  Spot click(const QString& text, std::chrono::milliseconds timeout = 10s);
  void clickWidget(QWidget* widget);
  // The button of that text, where the same text is also shown elsewhere (a page titled as its button).
  void clickButton(const QString& text, std::chrono::milliseconds timeout = 10s);
  // An icon without a text (a back arrow): the shown one of that object name that the user can hit.
  void clickIcon(const QString& objectName, std::chrono::milliseconds timeout = 10s);
  // Clicks the text field labelled so (the nearest field around the label) and types over what it
  // holds.
  void fillIn(const QString& label, const QString& text);
  // Types into the widget that has the keyboard focus, or into the open menu.
  void type(const QString& text);
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // The open pop-up (a menu) or else the widget with the keyboard focus.
  QWidget* keyboardTarget() const;
  void escape() { key(Qt::Key_Escape); }
  // Turns the mouse wheel over a point of the window (negative steps scroll down the page).
  void wheel(QPoint inWindow, int steps);
  // Scrolls the page under the widget with the wheel until the widget is wholly in view;
  // false when the wheel does not get it there.
  bool scrollIntoView(QWidget* widget);
  Spot scrollTo(const QString& text, std::chrono::milliseconds timeout = 10s);
  void resize(DriveSize size);
  // The program's file and folder dialogs are modal and run a loop of their own until they are
  // answered, so the answer is given ahead of the click that opens one: the next file dialog
  // shown gets the path typed into its name field and is accepted (an empty path: cancelled).
  // `fileDialogTitles` holds the title of every dialog answered so far, `fileDialogFolders` the
  // folder each one opened in.
  void answerFileDialog(const QString& path);
  const std::vector<QString>& fileDialogTitles() const { return fileDialogTitles_; }
  const std::vector<QString>& fileDialogFolders() const { return fileDialogFolders_; }
  // Widgets that opened as windows of their own beside the user's window (a desktop would show
  // each as a separate window); dialogs and pop-ups are not counted.
  const std::vector<QString>& strayWindows() const { return strayWindows_; }

  // --- seeing
  // A picture of the whole window (open menus drawn in) as <NN>_<step>.png.
  void snap(const std::string& step);
  // The text is shown wholly: not cut by its widget's box, nor by a parent.
  void expectUnclipped(const Spot& spot);
  // Every shown card is at least as high as its content asks.
  void expectCardsLaidOut(QWidget* within = nullptr);
  // Ends the road with a picture: a step that cannot go on.
  [[noreturn]] void stop(const std::string& why);

private:
  void activate(QWidget* window);

  QWidget* window_;
  std::string road_;
  DriveSize size_;
  std::filesystem::path pictures_;
  int step_ = 0;
  std::vector<QString> fileDialogTitles_;
  std::vector<QString> fileDialogFolders_;
  std::vector<QString> strayWindows_;
  std::unique_ptr<QObject> windowWatch_;
};

// Whether a widget's text fits its box (one line, or its wrapped height), by its font's measures.
bool textFits(const QWidget* widget, const QString& text);
// The scroll area a widget lies in (nearest first), or none.
QAbstractScrollArea* scrollAreaOf(const QWidget* widget);

}  // namespace halvex::drive
