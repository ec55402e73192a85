#pragma once
#include <QString>

#include <filesystem>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/base/url_launcher.h"

namespace halvex::ui {

// How a hand-over to the desktop's opener ended: opened, nothing installed to open anything
// with (no xdg-open), or no program for this kind of file or address.
enum class DesktopOpening { opened, nothingInstalled, noProgram };

// What is handed over: a file the program saved (a PDF or another kind), a folder or a web page.
enum class OpenedThing { pdfFile, otherFile, folder, webPage };

// Opens a file (as its file:// address) or a web address with the desktop's opener, and logs why
// when it did not open.
QCoro::Task<DesktopOpening> openWithDesktop(std::shared_ptr<UrlLauncher> launcher, std::string address);
QCoro::Task<DesktopOpening> openFileWithDesktop(std::shared_ptr<UrlLauncher> launcher, std::filesystem::path file);

// The path with an invisible break after each "/" and "_": saved files' names run to some 60
// characters without a space, and so they wrap in a narrow dialog instead of being cut.
std::string wrappable(const QString& path);

// The message when it did not open: what is missing, then where the file or folder is or which
// address it was, so the user can open it by hand.
QString notOpenedText(const l10n::AppLocalizations& t, DesktopOpening opening, OpenedThing thing, const QString& where);

// Shows that message in `popup` (made for `owner` on first use), with "OK".
void showNotOpened(std::unique_ptr<ui_library::HalvexPopup>& popup, QWidget* owner, const ui_library::Theme& theme,
                   const l10n::AppLocalizations& t, DesktopOpening opening, OpenedThing thing, const QString& where);

}  // namespace halvex::ui
