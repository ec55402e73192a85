/*
 * Builds the small widgets that the connect screens have in common: the searching line, hint card,
 * support button, scrolling page, divider and back header. The factories return widgets without a
 * parent, so the caller has to put them into a layout or another owner. Most get an object name by
 * which they can be found.
 */
#include "ui/usb/connect_widgets.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "application/services/help_resources_service/help_resources_service.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "shared/async/tasks.h"
#include "shared/ioc/service_provider.h"
#include "ui/common/common_widgets.h"
#include "ui/common/screen_kit.h"
#include "ui/navigation/route_stack.h"

namespace halvex::ui {

using namespace ui_library;

AssetPicture::AssetPicture(const std::string& imageName, QSize size, QWidget* parent)
    : SvgPicture(libraryImageAsset(imageName), size, parent) {
  setObjectName(QString::fromStdString(imageName));
}

QWidget* makeSearchingDevicesLoader(const Theme& theme, const QString& text) {
  auto* row = new QWidget;
  row->setObjectName("searchingDevicesLoader");
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 16, 0, 16);
  layout->setSpacing(12);
  auto* spinner = new HalvexSpinner(theme);
  spinner->setFixedSize(24, 24);
  layout->addWidget(spinner);
  // The stretch gives the text all the width that the fixed-size spinner leaves.
  layout->addWidget(new StyledText(text, theme.textTheme.bodyLarge, 2), 1);
  return row;
}

QWidget* makeSearchingDevicesHintCard(const Theme& theme, const QString& text, const std::string& imageName) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);
  column->addWidget(new StyledText(text, theme.textTheme.bodyMedium, 0));
  column->addWidget(new AssetPicture(imageName, QSize(240, 120)), 0, Qt::AlignHCenter);
  auto* card = new HalvexCard(theme, body, HalvexCardType::info);
  card->setObjectName("searchingDevicesHintCard");
  return card;
}

// Only builds the button; what a press does is up to the caller, for instance the function from
// contactSupportFromLocator().
HalvexButton* makeContactSupportButton(const ConnectScreenContext& context, std::function<void()> onPressed) {
  ButtonOptions options;
  options.text = qtext(context.t().connectDeviceNfcContactSupport());
  options.icon = HalvexIcons::iconDataFromValue("comprehensiveSupport");
  options.onPressed = std::move(onPressed);
  auto* button = new SecondaryButton(context.theme, options);
  button->setObjectName("contactSupportButton");
  return button;
}

// The service is looked up at each press and not when the function is made, so it need not be
// registered before then.
std::function<void()> contactSupportFromLocator() {
  return [] {
    auto service = ioc::serviceLocator()->get<app_configuration::HelpResourcesService>();
    fireAndForget(service->launchHelpResource(app_configuration::HelpResourceType::contactSupport));
  };
}

// Hands back two things: the column to fill as the result, and the scroll area, which the caller
// must place, through scrollArea. That pointer is written without a check and must not be null.
QVBoxLayout* makeScrollingColumn(QWidget** scrollArea, const QMargins& margins) {
  auto* scroll = new QScrollArea;
  // Lets the page follow the width of the view; otherwise it would keep its own size and not
  // stretch with the window.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget;
  scroll->setWidget(page);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(margins);
  // Callers set each gap themselves with addSpacing().
  column->setSpacing(0);
  *scrollArea = scroll;
  return column;
}

QWidget* makeDivider() {
  auto* line = new QWidget;
  line->setObjectName("divider");
  line->setFixedHeight(1);
  // A plain child widget does not paint its palette background by itself; without this the line
  // would be invisible.
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, QColor(0xDD, 0xDD, 0xDD));
  line->setPalette(p);
  return line;
}

QWidget* makeBackButtonHeader(const Theme& theme, std::function<void()> onBack, QWidget* trailing) {
  auto* row = new QWidget;
  row->setObjectName("backButtonHeader");
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 16, 0, 16);
  // The callback needs the row to find its route stack, but must not reach for it once the row is
  // deleted.
  QPointer<QWidget> self(row);
  auto* back = makeBackButton(theme, [self, onBack = std::move(onBack)] {
    // A given onBack replaces the popping altogether. Even an empty lambda counts as given, so
    // passing one makes a button that does nothing.
    if (onBack) {
      onBack();
    } else if (self) {
      if (RouteStack* stack = nearestRouteStack(self)) stack->maybePop();
    }
  });
  back->setObjectName("backButton");
  layout->addWidget(back);
  layout->addStretch(1);
  // Comes after the stretch and so sits at the right edge.
  if (trailing) layout->addWidget(trailing);
  return row;
}

}  // namespace halvex::ui
