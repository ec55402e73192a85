#include "ui/common/desktop_opening.h"

#include <QUrl>

#include "shared/logging/logger_factory_instance.h"
#include "ui/common/common_widgets.h"
#include "ui/common/message_dialog.h"

namespace halvex::ui {

// Both arguments are taken by value, so they live in the coroutine's own frame and stay valid
// while it waits for the launcher.
QCoro::Task<DesktopOpening> openWithDesktop(std::shared_ptr<UrlLauncher> launcher, std::string address) {
  const auto logger = logging::LoggerFactoryInstance::getLoggerByName("DesktopOpening");
  if (!launcher || !launcher->hasOpener()) {
    logger->warning("{Address} is not opened: this desktop has nothing to open files and links with", {address});
    co_return DesktopOpening::nothingInstalled;
  }
  auto opening = launcher->launch(address);
  const bool opened = co_await std::move(opening);
  if (!opened) logger->warning("No program opened {Address}", {address});
  co_return opened ? DesktopOpening::opened : DesktopOpening::noProgram;
}

QCoro::Task<DesktopOpening> openFileWithDesktop(std::shared_ptr<UrlLauncher> launcher, std::filesystem::path file) {
  auto opening = openWithDesktop(std::move(launcher),
                                 QUrl::fromLocalFile(QString::fromStdString(file.string())).toString().toStdString());
  co_return co_await std::move(opening);
}

// "/a/b_c" gains three breaks: one after each slash and one after the underscore. The result is
// for display only, since the added U+200B characters make it a different path.
std::string wrappable(const QString& path) {
  QString out;
  for (const QChar c : path) {
    out += c;
    if (c == '/' || c == '_') out += QChar(0x200B);
  }
  return out.toStdString();
}

QString notOpenedText(const l10n::AppLocalizations& t, DesktopOpening opening, OpenedThing thing, const QString& where) {
  // Without any opener the desktop lacks xdg-open; with one, it lacks a program for this kind.
  QString missing = qtext(t.noOpenerInstalledContent());
  if (opening == DesktopOpening::noProgram) {
    switch (thing) {
      case OpenedThing::pdfFile: missing = qtext(t.noPdfViewerInstalledContent()); break;
      case OpenedThing::otherFile:
      case OpenedThing::folder: missing = qtext(t.noProgramForFileInstalledContent()); break;
      case OpenedThing::webPage: missing = qtext(t.noBrowserInstalledContent()); break;
    }
  }
  // The address goes in without breaks, so a copy of it carries no invisible characters.
  if (thing == OpenedThing::webPage) return missing + "\n\n" + qtext(t.pageAddressIs(where.toStdString()));
  if (thing == OpenedThing::folder) return missing + "\n\n" + qtext(t.folderIs(wrappable(where)));
  return missing + "\n\n" + qtext(t.fileSavedAs(wrappable(where)));
}

void showNotOpened(std::unique_ptr<ui_library::HalvexPopup>& popup, QWidget* owner, const ui_library::Theme& theme,
                   const l10n::AppLocalizations& t, DesktopOpening opening, OpenedThing thing, const QString& where) {
  if (!popup) popup = ui_library::HalvexPopup::of(owner, theme);
  // The button's callback runs after this function has returned, so it holds the popup object
  // itself and not the `popup` reference, which names the caller's variable.
  ui_library::HalvexPopup* shown = popup.get();
  popup->show(messageDialog(theme, MessageDialogKind::warning, qtext(t.noOpenerInstalledTitle()),
                            notOpenedText(t, opening, thing, where),
                            MessageDialogButton(qtext(t.ok()), [shown] { shown->remove(); })));
}

}  // namespace halvex::ui
