/*
 * Turns the component catalogue into PNG pictures and an HTML index. plannedShots() flattens the
 * entries into one list ordered by component, state and width class, and renderGallery() walks it,
 * giving each rendered shot a fresh host widget. There the component is built, laid out, driven
 * into its state, brought to rest and grabbed, in that order, because each step needs the geometry
 * or focus left by the one before. The list must come out the same in every process sharing the
 * work, since shards pick shots by position. A QApplication must exist before anything is
 * rendered.
 */
#include "ui_gallery/gallery.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "halvex_ui_library/helpers/screen_type.h"

namespace halvex::gallery {
namespace {

QString slug(QString text) { return text.replace(QLatin1Char(' '), QLatin1Char('_')); }

// The widget that takes the interaction: a child named "galleryTarget", else the component.
QWidget* targetOf(QWidget* component) {
  // The search is recursive, so the named child may sit at any depth. The press in drive() and the
  // later release both resolve their widget here.
  if (auto* named = component->findChild<QWidget*>(QStringLiteral("galleryTarget"))) return named;
  return component;
}

// Pictures show components at rest: animations that end (fades, openings) are run to their end;
// endless ones (the spinner) are left where they are.
void finishAnimations(QWidget* host) {
  // Only animations parented somewhere below the host are found. An endless animation reports a
  // total duration of -1, which the >= 0 test filters out.
  for (QAbstractAnimation* animation : host->findChildren<QAbstractAnimation*>())
    if (animation->state() == QAbstractAnimation::Running && animation->totalDuration() >= 0)
      animation->setCurrentTime(animation->totalDuration());
  QApplication::processEvents();
}

}  // namespace

QString GalleryShot::fileName() const {
  // Component "Date field" in state "long texts" gives "Date_field__long_texts.png", and a width
  // class adds a third part. Only spaces are replaced, so names must otherwise be valid in a file
  // name.
  QString name = slug(component) + QStringLiteral("__") + slug(state);
  if (!widthClass.isEmpty()) name += QStringLiteral("__") + widthClass;
  return name + QStringLiteral(".png");
}

const std::vector<GalleryEntry>& catalogue() {
  // Built on the first call and unchanged afterwards, so pointers to entries stay valid. The order
  // of the add calls sets the order of the index and which shard gets which shot.
  static const std::vector<GalleryEntry> entries = [] {
    std::vector<GalleryEntry> all;
    addIconEntries(all);
    addButtonEntries(all);
    addFormEntries(all);
    addDataEntries(all);
    addOverlayEntries(all);
    addNavigationEntries(all);
    addContainerEntries(all);
    addShellEntries(all);
    addManufacturingEntries(all);
    addConnectEntries(all);
    addAuthenticationEntries(all);
    addNfcBleEntries(all);
    addDeviceFlowEntries(all);
    addDeviceViewEntries(all);
    addWorkflowEntries(all);
    addDeviceWorkflowEntries(all);
    addBusConfigurationEntries(all);
    return all;
  }();
  return entries;
}

std::vector<GalleryShot> plannedShots() {
  std::vector<GalleryShot> shots;
  for (const GalleryEntry& e : catalogue())
    for (const QString& state : e.states) {
      // An entry with 3 states yields 3 shots here, a responsive one 3 for each screen type.
      if (!e.responsive) {
        shots.push_back({e.component, state, {}});
        continue;
      }
      for (auto type : ui_library::allScreenTypes)
        shots.push_back({e.component, state, QString::fromLatin1(ui_library::screenTypeName(type))});
    }
  return shots;
}

void drive(QWidget* target, const QString& state) {
  const QPoint centre = target->rect().center();
  if (state == QLatin1String("hover") || state == QLatin1String("pressed")) {
    // No real pointer enters the widget, so the enter event is sent by hand before the move.
    // "pressed" takes this path too, because a pressed widget is also under the pointer.
    QEnterEvent enter(QPointF(centre), target->mapToGlobal(QPointF(centre)), target->mapToGlobal(QPointF(centre)));
    QApplication::sendEvent(target, &enter);
    QTest::mouseMove(target, centre);
  }
  if (state == QLatin1String("pressed")) QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, centre);
  // Qt gives keyboard focus only inside the active window, so the window is activated first. Any
  // state whose name contains "suggestions" is focused as well.
  if (state == QLatin1String("focused") || state.contains(QLatin1String("suggestions"))) {
    target->window()->activateWindow();
    QApplication::setActiveWindow(target->window());
    target->setFocus(Qt::TabFocusReason);
  }
  QApplication::processEvents();
}

QStringList renderGallery(const QString& folder, int shard, int shards) {
  QDir().mkpath(folder);
  const ui_library::Theme theme = ui_library::Theme::light();
  QStringList written;
  QString index = QStringLiteral(
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Component gallery</title><style>"
      "body{font-family:sans-serif;background:#eee;margin:24px}figure{display:inline-block;margin:8px;"
      "vertical-align:top;background:#fff;padding:8px}figcaption{font-size:12px;color:#555}"
      "img{max-width:100%;border:1px solid #ddd}</style></head><body><h1>Component gallery</h1>\n");
  QString currentComponent;
  int position = -1;
  for (const GalleryShot& shot : plannedShots()) {
    const GalleryEntry* entry = nullptr;
    // The last entry with a matching name wins, so component names have to be unique in the
    // catalogue.
    for (const GalleryEntry& e : catalogue())
      if (e.component == shot.component) entry = &e;
    if (!entry) continue;
    if (shot.component != currentComponent) {
      currentComponent = shot.component;
      index += QStringLiteral("<h2>%1</h2>\n").arg(shot.component.toHtmlEscaped());
    }
    index += QStringLiteral("<figure><img src=\"%1\"><figcaption>%2%3</figcaption></figure>\n")
                 .arg(shot.fileName(), shot.state.toHtmlEscaped(),
                      shot.widthClass.isEmpty() ? QString() : QStringLiteral(" · ") + shot.widthClass);
    // The index line above is added before this test, so shard 0 lists shots that other shards
    // render. With 7 shots and 3 shards, shard 1 renders positions 1 and 4. shards must be at
    // least 1 for the remainder to be defined.
    if (++position % shards != shard) continue;
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::white);
    host.setPalette(palette);
    host.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(16, 16, 16, 16);
    // Zero means natural size; the resizing below tests for it.
    int width = 0;
    if (!shot.widthClass.isEmpty()) {
      for (auto type : ui_library::allScreenTypes)
        if (shot.widthClass == QLatin1String(ui_library::screenTypeName(type))) width = ui_library::typicalWidth(type);
      host.setFixedWidth(width);
    }
    QWidget* component = entry->make(theme, shot.state, &host);
    // The host owns the component, so both are destroyed at the end of this iteration.
    if (component && component->parent() != &host) component->setParent(&host);
    if (component) layout->addWidget(component);
    host.show();
    host.adjustSize();
    // Twice: wrapped texts know their height only once their width is known.
    for (int pass = 0; pass < 2; ++pass) {
      if (width) host.resize(width, host.sizeHint().height());
      else host.adjustSize();
      QApplication::processEvents();
    }
    // Driven only after layout, because the pointer position is the centre of the target's final
    // rectangle.
    if (component) drive(targetOf(component), shot.state);
    if (component && entry->after) {
      entry->after(component, shot.state);
      // The hook may have changed the content, so the height has to settle again.
      for (int pass = 0; pass < 2; ++pass) {
        if (width) host.resize(width, host.sizeHint().height());
        else host.adjustSize();
        QApplication::processEvents();
      }
    }
    finishAnimations(&host);
    if (width) host.resize(width, host.sizeHint().height());
    else host.adjustSize();
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(shot.fileName());
    // Only saved pictures are counted; main() compares the count with the shard's share to choose
    // the exit code.
    if (host.grab().save(path, "PNG")) written << path;
    // Released after the grab, so the picture shows the button held down while the next shot
    // starts with it up.
    if (component) QTest::mouseRelease(targetOf(component), Qt::LeftButton);
  }
  releaseGalleryHandles();
  index += QStringLiteral("</body></html>\n");
  // One writer only, so processes sharing the folder do not overwrite each other's index.
  if (shard != 0) return written;
  QFile file(QDir(folder).filePath(QStringLiteral("index.html")));
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    file.write(index.toUtf8());
    written << file.fileName();
  }
  return written;
}

}  // namespace halvex::gallery
