#pragma once
#include <QMargins>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "halvex_ui_library/helpers/layout_utils.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/nfc/workflow_images.h"

class QVBoxLayout;

namespace halvex::ui {

// What the connect screens share: the theme and the texts of the current language.
struct ConnectScreenContext {
  ui_library::Theme theme;
  std::shared_ptr<const l10n::AppLocalizations> texts;
  std::string appName;  // empty: the app information service of the locator
  const l10n::AppLocalizations& t() const { return *texts; }
};

// A picture of the delivered images ("images/<name>"), scaled into its fixed size: the status
// pages' picture, named after its file.
class AssetPicture final : public SvgPicture {
  Q_OBJECT
public:
  AssetPicture(const std::string& imageName, QSize size, QWidget* parent = nullptr);
};

// The "searching" line of the discovery screens: a small spinner and the text.
QWidget* makeSearchingDevicesLoader(const ui_library::Theme& theme, const QString& text);
// The info card shown while nothing was found: the hint and its picture.
QWidget* makeSearchingDevicesHintCard(const ui_library::Theme& theme, const QString& text, const std::string& imageName);
// The full-width "Contact Support" button; the action opens the contact-support resource.
ui_library::HalvexButton* makeContactSupportButton(const ConnectScreenContext& context, std::function<void()> onPressed);
// The contact-support resource of the locator's help service, opened in the browser.
std::function<void()> contactSupportFromLocator();
// A scroll area without frame holding one page; returns the page's column (no spacing).
QVBoxLayout* makeScrollingColumn(QWidget** scrollArea, const QMargins& margins);
// A thin grey line across its parent.
QWidget* makeDivider();
// Removes every item of a layout and deletes its widgets.
using ui_library::clearLayout;
// A row with a back button on the left and an optional trailing element; without `onBack` the
// button pops the nearest route, as a back action (the route may refuse).
QWidget* makeBackButtonHeader(const ui_library::Theme& theme, std::function<void()> onBack, QWidget* trailing = nullptr);

}  // namespace halvex::ui
