/*
 * Builds the update message and its two buttons in two forms, a dialog and a full page, both
 * driven by the version checker cubit. Each form subscribes to the cubit and rebuilds its content
 * from the loaded result whenever a state arrives; the page also rebuilds when its width crosses
 * the mobile limit. Button presses go to the cubit first, and then, on the page, to the actions
 * its embedder supplied. A download page that fails to open is reported in a popup owned by the
 * form.
 */
#include "halvex_ui_library/helpers/layout_utils.h"
#include "ui/version_checker/version_checker_views.h"

#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/headers/mobile_header.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/layouts/halvex_paragraph.h"
#include "halvex_ui_library/layouts/horizontally_centered_layout.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/common/exit_app.h"

namespace halvex::ui {

using namespace ui_library;

namespace {
constexpr Glyph kUpdateGlyph = 0xE9C9;

// The message in the middle of whatever height it is given: the centred layout hands its child
// the full height only when the child does not size itself by its width.
class VerticallyCentred final : public QWidget {
public:
  // Equal stretches above and below share the spare height, which keeps the child in the middle.
  explicit VerticallyCentred(QWidget* child) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    column->addWidget(child);
    column->addStretch(1);
  }
  bool hasHeightForWidth() const override { return false; }
};

struct VersionButtons {
  HalvexButton* secondary;
  HalvexButton* primary;
};

// "Update": the download page opens, or the view says what is missing and which address it is.
QCoro::Task<void> updateOrSay(QPointer<QWidget> view, std::unique_ptr<HalvexPopup>* notOpened, Theme theme,
                              std::shared_ptr<const l10n::AppLocalizations> texts, std::shared_ptr<VersionCheckerCubit> cubit) {
  // The cubit is a by-value parameter, so the coroutine keeps it alive through the wait, even if
  // the view is gone by then.
  auto updating = cubit->updateApp();
  const auto opened = co_await std::move(updating);
  // notOpened points to a member of the view, so the view must be checked before it is touched: a
  // view closed during the wait has taken the popup's owner with it.
  if (!view || opened == DesktopOpening::opened) co_return;
  showNotOpened(*notOpened, view, theme, *texts, opened, OpenedThing::webPage, QString::fromStdString(cubit->downloadPageUrl()));
}

// "Skip" for an optional update, else "Cancel"; then "Update".
VersionButtons versionButtons(QWidget* view, std::unique_ptr<HalvexPopup>* notOpened, const Theme& theme,
                              const std::shared_ptr<const l10n::AppLocalizations>& texts,
                              const std::shared_ptr<VersionCheckerCubit>& cubit, bool skippable,
                              std::function<void()> afterSkip, std::function<void()> afterCancel) {
  const auto& t = *texts;
  ButtonOptions secondary;
  // The flag decides both the label and the effect: true tells the service to skip this update,
  // false asks it to exit the program. The follow-up callback runs after the service has been
  // told, and may be empty.
  if (skippable) {
    secondary.text = qtext(t.skip());
    secondary.onPressed = [cubit, afterSkip] {
      fireAndForget(cubit->skipUpdate());
      if (afterSkip) afterSkip();
    };
  } else {
    secondary.text = qtext(t.cancel());
    secondary.onPressed = [cubit, afterCancel] {
      cubit->exitApp();
      if (afterCancel) afterCancel();
    };
  }
  ButtonOptions primary;
  primary.text = qtext(t.update());
  primary.onPressed = [view = QPointer<QWidget>(view), notOpened, theme, texts, cubit] {
    fireAndForget(updateOrSay(view, notOpened, theme, texts, cubit));
  };
  // Both buttons are created without a parent; the footer they are handed to takes them in.
  auto* secondaryButton = new SecondaryButton(theme, secondary);
  secondaryButton->setObjectName(skippable ? "skipButton" : "cancelButton");
  auto* primaryButton = new PrimaryButton(theme, primary);
  primaryButton->setObjectName("updateButton");
  return {secondaryButton, primaryButton};
}
}  // namespace

AppUpdateContent::AppUpdateContent(const Theme& theme, const l10n::AppLocalizations& t, const std::string& appName,
                                   QWidget* parent)
    : QWidget(parent) {
  setObjectName("appUpdateContent");
  auto* column = new QVBoxLayout(this);
  column->addStretch(1);
  column->addWidget(new HalvexIcon(kUpdateGlyph, 80, theme.semanticColors().warning.value), 0, Qt::AlignHCenter);
  column->addSpacing(64);
  column->addWidget(new HalvexParagraph(theme, qtext(t.halvexAppVersionUpdateTitle(appName)),
                                        qtext(t.halvexAppVersionUpdateBody(appName))));
  column->addStretch(1);
}

VersionCheckerModal::VersionCheckerModal(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                         std::shared_ptr<VersionCheckerCubit> cubit, std::string appName,
                                         std::function<void()> close, QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      texts_(std::move(texts)),
      cubit_(std::move(cubit)),
      appName_(std::move(appName)),
      close_(std::move(close)) {
  setObjectName("versionCheckerModal");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  subscription_ = cubit_->stream().listen([this](const VersionCheckerState&) {
    const auto* loaded = cubit_->loaded();
    // Only a finished check without a pending update closes the dialog. While still loading,
    // loaded is null and the dialog is rebuilt instead.
    if (loaded && !loaded->updatePending) {
      if (close_) close_();
      // No rebuild after close_, since the callback may already have begun to take the dialog
      // down.
      return;
    }
    rebuild();
  });
  rebuild();
}

VersionCheckerModal::~VersionCheckerModal() { subscription_.cancel(); }

void VersionCheckerModal::rebuild() {
  if (modal_) {
    layout()->removeWidget(modal_);
    // The rebuild can follow from a press on one of this modal's own buttons, so deletion waits
    // for the event loop.
    modal_->deleteLater();
  }
  const auto* loaded = cubit_->loaded();
  ModalOptions options;
  options.title = qtext(texts_->halvexAppVersionHeaderTitle());
  options.maxWidth = 1280;
  options.minHeight = 480;
  // Three cases arise: while loading, an empty body without buttons; with an update pending, the
  // message and buttons; with none pending, an empty body that still has buttons, as loaded is
  // set.
  if (loaded && loaded->updatePending) {
    options.body = new AppUpdateContent(theme_, *texts_, appName_);
  } else {
    options.body = new QWidget;
  }
  if (loaded) {
    // Both follow-up callbacks are empty: after "Skip" the dialog does not close itself here but
    // waits for the cubit to report that nothing is pending.
    auto buttons = versionButtons(this, &notOpened_, theme_, texts_, cubit_, loaded->updateSkippable, {}, {});
    options.footerButtons = {buttons.secondary, buttons.primary};
  }
  modal_ = new Modal(theme_, options);
  layout()->addWidget(modal_);
}

VersionCheckerScreen::VersionCheckerScreen(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                           std::shared_ptr<VersionCheckerCubit> cubit, std::string appName,
                                           Actions actions, QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      texts_(std::move(texts)),
      cubit_(std::move(cubit)),
      appName_(std::move(appName)),
      actions_(std::move(actions)) {
  setObjectName("versionCheckerScreen");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  subscription_ = cubit_->stream().listen([this](const VersionCheckerState&) {
    const auto* loaded = cubit_->loaded();
    // Only a mobile window leaves for the main screen by itself; on wider ones the page stays and
    // is rebuilt without a message.
    if (loaded && !loaded->updatePending && isMobile(windowWidthOf(this)) && actions_.showMainScreen) {
      actions_.showMainScreen();
    }
    rebuild();
  });
  rebuild();
}

VersionCheckerScreen::~VersionCheckerScreen() { subscription_.cancel(); }

void VersionCheckerScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Resize events come in quick succession while a window is dragged, so the page is rebuilt only
  // when the mobile form starts or stops applying, for example when a narrow window is widened
  // past the limit.
  if (builtMobile_ != isMobile(windowWidthOf(this))) rebuild();
}

void VersionCheckerScreen::rebuild() {
  // Empties the layout but keeps the layout object, which the constructor made a QVBoxLayout; the
  // cast below depends on that.
  ui_library::clearLayout(layout());
  const bool mobile = isMobile(windowWidthOf(this));
  // Recorded before the early return below, so resizeEvent compares with the form really built,
  // even when there is no message.
  builtMobile_ = mobile;
  const auto& t = *texts_;
  auto* column = static_cast<QVBoxLayout*>(layout());
  if (mobile) {
    auto* title = new HeaderTitle(theme_, qtext(t.halvexAppVersionHeaderTitle()), qtext(t.halvexAppVersionHeaderSubtitle()));
    column->addWidget(new MobileHeader(theme_, new ConfiguredLogo(true), title, nullptr));
  }
  const auto* loaded = cubit_->loaded();
  // Loading and up to date look alike: the stretch fills the page, under the header on mobile.
  if (!loaded || !loaded->updatePending) {
    column->addStretch(1);
    return;
  }
  QWidget* message = new AppUpdateContent(theme_, t, appName_);
  const auto type = screenTypeOf(windowWidthOf(this));
  // Tablet landscape gets side padding, the other wide types a centred column, and mobile the bare
  // message. Each wrapper takes over the previous widget, so message ends up as the outermost one.
  if (type == ScreenType::tabletLandscape) message = new ResponsiveHorizontalPadding(message);
  else if (type != ScreenType::mobile) message = new HorizontallyCenteredLayout(new VerticallyCentred(message));
  auto actions = actions_;
  auto* self = this;
  auto buttons = versionButtons(
      this, &notOpened_, theme_, texts_, cubit_, loaded->updateSkippable,
      [self, actions] {
        // The width is read at the time of the press, so a window resized since the build is
        // treated by its present size.
        if (isMobile(windowWidthOf(self)) && actions.showMainScreen) actions.showMainScreen();
      },
      [self, actions] {
        // By now the cubit has already passed the exit request to the service; on wider windows
        // nothing more is done here.
        if (!isMobile(windowWidthOf(self))) return;
        // An embedder's exitProgram takes the place of the general exitApp, so just one of them
        // runs.
        if (actions.exitProgram) actions.exitProgram();
        else exitApp();
      });
  auto* footer = new HalvexModalFooter(theme_, {buttons.secondary, buttons.primary}, nullptr);
  // The stretch of 1 gives the content and footer all the height the mobile header leaves.
  column->addWidget(new ContentAndFooter(theme_, message, footer), 1);
}

}  // namespace halvex::ui
