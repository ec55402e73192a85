/*
 * Builds the shared pieces of workflow views: result screens, confirmation questions, cards with
 * text and pictures, and a wrapper that puts a back arrow under an embedded flow. Questions take
 * one path: ViewPopup::leaveAsking calls the cancel question, which fills a ConfirmationDialog for
 * showConfirmationDialog. Error texts come from workflowErrorMessage, which checks built-in kinds
 * and then a process-wide list of rules filled by addWorkflowErrorMessage. A rule must be added
 * before the error screen it is meant for, because that screen takes its text once, in its
 * constructor.
 */
#include "ui/workflows/frame/workflow_screens.h"

#include <typeinfo>
#include <vector>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "application/cloud_communication/halvex_cloud_exception.h"
#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/primary_destructive_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "ui/common/common_widgets.h"
#include "ui/common/shell_pieces.h"

namespace halvex::ui::workflows {

using ui_library::StyledText;

WorkflowCompletedWidget::WorkflowCompletedWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                                 std::optional<QString> title, std::optional<QString> message,
                                                 bool hideCompletedText, QWidget* parent)
    : QWidget(parent) {
  setObjectName("workflowCompleted");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  // Lets the inner widget grow to the viewport, so the stretches above and below the content
  // centre it; taller content scrolls.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->addStretch();
  auto* heading = new StyledText(title.value_or(qtext(texts.success()) + "!"), theme.textTheme.titleLarge, 0, Qt::AlignCenter);
  heading->setObjectName("completedTitle");
  column->addWidget(heading);
  column->addWidget(new ui_library::HalvexIcon(ui_library::HalvexIcons::filledCircleCheckmarkLight, 96,
                                               theme.semanticColors().success.value),
                    0, Qt::AlignHCenter);
  const auto grey = theme.textTheme.bodyLarge.withColor(ui_library::palette::grey);
  if (!hideCompletedText) {
    auto* completed = new StyledText(qtext(texts.workflowCompleted()), grey, 0, Qt::AlignCenter);
    completed->setObjectName("completedText");
    column->addWidget(completed);
  }
  if (message) {
    auto* text = new StyledText(*message, grey, 0, Qt::AlignCenter);
    text->setObjectName("completedMessage");
    column->addWidget(text);
  }
  column->addStretch();
  scroll->setWidget(inner);
  outer->addWidget(scroll);
}

namespace {
// A function-local static is made at first use, so rules can be added even while other statics are
// being initialised.
std::vector<WorkflowErrorMessageRule>& extraRules() {
  static std::vector<WorkflowErrorMessageRule> rules;
  return rules;
}

// Compares the dynamic type, which typeid gives for a reference to a polymorphic object, so a
// class derived from Kind does not match although a catch for Kind would take it. A null pointer
// and anything not derived from std::exception give false.
template <typename Kind>
bool isExactly(const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return typeid(e) == typeid(Kind);
  } catch (...) {
  }
  return false;
}
}  // namespace

void addWorkflowErrorMessage(WorkflowErrorMessageRule rule) { extraRules().push_back(std::move(rule)); }

// The two cloud kinds are decided first, so an added rule cannot change their text. After them the
// rules run in the order they were added and the first one with a message wins. Its message
// replaces the general text, while the cloud kinds put theirs on a new line under it.
std::string workflowErrorMessage(const l10n::AppLocalizations& texts, const std::exception_ptr& failure) {
  const std::string general(texts.notPossibleToCompleteWorkflow());
  if (isExactly<cloud::CloudUnavailableException>(failure)) return general + "\n" + std::string(texts.cloudUnderMaintenance());
  if (isExactly<cloud::DeviceHasClaimingProtectionException>(failure))
    return general + "\n" + std::string(texts.claimingProtectionActive());
  for (const auto& rule : extraRules())
    if (auto message = rule(texts, failure)) return *message;
  return general;
}

WorkflowErrorWidget::WorkflowErrorWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                         std::exception_ptr failure, QWidget* parent)
    : QWidget(parent) {
  setObjectName("workflowError");
  auto* outer = new QVBoxLayout(this);
  auto* box = new QWidget(this);
  box->setMaximumWidth(300);
  auto* column = new QVBoxLayout(box);
  column->addWidget(new StyledText(qtext(texts.error()), theme.textTheme.titleSmall, 1, Qt::AlignCenter));
  auto* message = new StyledText(qtext(workflowErrorMessage(texts, failure)),
                                 theme.textTheme.bodyLarge.withColor(ui_library::palette::grey), 0, Qt::AlignCenter);
  message->setObjectName("errorMessage");
  column->addWidget(message);
  column->addWidget(new ui_library::HalvexIcon(ui_library::HalvexIcons::attention, 96, theme.semanticColors().error.value),
                    0, Qt::AlignHCenter);
  outer->addStretch();
  outer->addWidget(box, 0, Qt::AlignHCenter);
  outer->addStretch();
}

void showConfirmationDialog(ui_library::HalvexPopup& popup, const ui_library::Theme& theme, ConfirmationDialog dialog) {
  // The buttons keep this pointer, so the popup object must live as long as the dialog it shows.
  auto* handle = &popup;
  ui_library::ButtonOptions confirm;
  confirm.text = dialog.confirmText;
  // The popup goes first: confirming often closes the workflow that owns the handle.
  confirm.onPressed = [handle, onConfirm = std::move(dialog.onConfirm)] {
    // Copied to the stack, so the call after remove() does not rely on the captures of a lambda
    // whose button leaves with the popup.
    const auto run = onConfirm;
    handle->remove();
    if (run) run();
  };
  ui_library::ButtonOptions decline;
  decline.text = dialog.declineText;
  decline.onPressed = [handle] { handle->remove(); };
  const auto colors = theme.semanticColors();
  ui_library::HalvexDialogOptions options;
  options.icon = new ui_library::HalvexIcon(ui_library::HalvexIcons::attention, 36,
                                            dialog.errorScheme ? colors.error.value : colors.warning.value);
  // The cast gives both branches one pointer type, which the conditional operator needs.
  // `destructive` picks only this button, while `errorScheme` picks the icon's colour and the
  // dialog's kind, so the two can be combined freely.
  options.primaryButton = dialog.destructive ? static_cast<ui_library::HalvexButton*>(new ui_library::PrimaryDestructiveButton(theme, confirm))
                                             : new ui_library::PrimaryButton(theme, confirm);
  options.primaryButton->setObjectName("dialogConfirm");
  options.secondaryButton = new ui_library::SecondaryButton(theme, decline);
  options.secondaryButton->setObjectName("dialogDecline");
  auto* text = new StyledText(dialog.content, theme.dialogContentStyle, 0);
  auto* shown = dialog.errorScheme ? ui_library::HalvexDialog::error(theme, dialog.title, text, options)
                                   : ui_library::HalvexDialog::warning(theme, dialog.title, text, options);
  shown->setObjectName("confirmationDialog");
  popup.show(shown);
}

void showAreYouSureYouWantToCancelDialog(ui_library::HalvexPopup& popup, const ui_library::Theme& theme,
                                         const l10n::AppLocalizations& texts, std::function<void()> onConfirm,
                                         std::optional<QString> content) {
  // Filled by position, so the values must follow the field order of ConfirmationDialog. Swapping
  // two of its text fields would still compile and mix up the texts here.
  showConfirmationDialog(popup, theme,
                         {true, qtext(texts.cancelWriteDialogTitle()), content.value_or(qtext(texts.cancelWriteDialogContent())),
                          qtext(texts.yes()), true, qtext(texts.no()), std::move(onConfirm)});
}

ViewPopup::~ViewPopup() {
  // Empty when no question was asked. Otherwise an open question is taken down, so it does not
  // stay over the window after its owner is gone.
  if (popup_) popup_->remove();
}

ui_library::HalvexPopup& ViewPopup::get() {
  if (!popup_) popup_ = ui_library::HalvexPopup::of(view_, theme_);
  return *popup_;
}

void ViewPopup::leaveAsking(bool unsaved, const l10n::AppLocalizations& texts, std::function<void()> leave) {
  // Without edits no popup is made. With them `leave` is handed on as the confirm action, so after
  // "No" it does not run at all.
  if (!unsaved) {
    if (leave) leave();
    return;
  }
  showAreYouSureYouWantToCancelDialog(get(), theme_, texts, std::move(leave));
}

namespace {
// The flow above, the back arrow's footer below while there is a back action.
class FlowWithBack final : public QWidget {
public:
  FlowWithBack(const ui_library::Theme& theme, QWidget* flow) : theme_(theme) {
    setObjectName("flowWithBack");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The layout makes this widget the flow's parent, which is how flowWithBack finds the wrapper
    // again.
    if (flow) column->addWidget(flow, 1);
  }
  void setBack(std::function<void()> onBack) {
    // The footer takes its action in its constructor, so a new action means a new footer. Deleting
    // the widget also takes it out of the layout.
    delete footer_;
    footer_ = nullptr;
    if (!onBack) return;
    footer_ = new ui_library::HalvexModalFooter(theme_, {}, std::move(onBack));
    layout()->addWidget(footer_);
    // A child added to a parent already on screen is not shown at once; under a hidden parent it
    // appears together with it.
    if (isVisible()) footer_->show();
  }

private:
  ui_library::Theme theme_;
  ui_library::HalvexModalFooter* footer_ = nullptr;
};
}  // namespace

// The wrapper is recognised as the flow's direct parent, so the flow must not be moved into
// another widget between calls. Given the same wrapper again, WorkflowFrame::setScreen keeps it as
// its body, with the scroll position in a dialog. A null flow gives a new wrapper every time.
QWidget* flowWithBack(const ui_library::Theme& theme, QWidget* flow, std::function<void()> onBack) {
  auto* screen = flow ? dynamic_cast<FlowWithBack*>(flow->parentWidget()) : nullptr;
  if (!screen) screen = new FlowWithBack(theme, flow);
  screen->setBack(std::move(onBack));
  return screen;
}

namespace {
QLabel* htmlText(const QString& html, const ui_library::TextStyle& style) {
  auto* label = new QLabel(html);
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(true);
  label->setFont(style.font());
  return label;
}
}  // namespace

QWidget* cautionCard(const ui_library::Theme& theme, const QString& title, const QString& html, bool error) {
  const auto colors = theme.semanticColors();
  const QColor color = error ? colors.error.value : colors.warning.value;
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  auto* heading = new QHBoxLayout;
  heading->addWidget(new ui_library::HalvexIcon(ui_library::HalvexIcons::attention, 24, color));
  heading->addWidget(new StyledText(title, theme.textTheme.titleSmall.withColor(color), 1), 1);
  column->addLayout(heading);
  column->addWidget(htmlText(html, theme.textTheme.bodyLarge));
  auto* card = new PlainCard(theme, inner);
  card->setObjectName("cautionCard");
  return card;
}

QWidget* workflowPicture(std::function<QWidget*(QSize fits)> build, QSize maxSize, const QString& objectName) {
  auto* place = new RemoveWidgetOnConstraints([build = std::move(build), maxSize](QSize available) -> QWidget* {
    // Width and height are limited separately: at most 300 x 200 in a room of 250 x 400 gives 250
    // x 200. Keeping the proportions is left to `build`.
    const QSize fits = maxSize.boundedTo(available);
    QWidget* picture = build(fits);
    if (!picture) return nullptr;
    // Centred at the top of its room, whatever size the picture took.
    auto* holder = new QWidget;
    auto* row = new QVBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(picture, 0, Qt::AlignHCenter | Qt::AlignTop);
    row->addStretch();
    return holder;
  }, maxSize.height());
  place->setObjectName(objectName + "Place");
  place->setMaximumHeight(maxSize.height());
  return place;
}

QWidget* instructionsCard(const ui_library::Theme& theme, const QString& title, const QString& html,
                          const QString& picturePath) {
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->addWidget(new StyledText(title, theme.textTheme.titleSmall, 1));
  auto* text = htmlText(html, theme.textTheme.bodyLarge);
  text->setObjectName("instructionsText");
  column->addWidget(text);
  // SVG pictures are drawn at the size they get, others scaled.
  QPixmap picture;
  // Shared because std::function needs a copyable lambda and a QSvgRenderer cannot be copied. It
  // also keeps the loaded file for later builds.
  auto svg = std::make_shared<QSvgRenderer>();
  // An SVG that fails to load is tried as an ordinary picture next; if that fails too, the card
  // has text only.
  const bool isSvg = picturePath.endsWith(".svg", Qt::CaseInsensitive) && svg->load(picturePath) && svg->isValid();
  if (isSvg || (!picturePath.isEmpty() && picture.load(picturePath))) {
    // The picture takes the free height below the text, up to 300 x 200.
    column->addWidget(workflowPicture(
        [picture, svg, isSvg](QSize fits) {
          auto* image = new QLabel;
          image->setObjectName("instructionsPicture");
          if (isSvg) {
            // The default size is scaled to fit, up as well as down: 100 x 50 in 300 x 200 becomes
            // 300 x 150.
            QPixmap drawn(svg->defaultSize().scaled(fits, Qt::KeepAspectRatio));
            // A new pixmap's content is undefined, so it is cleared before the SVG is painted on
            // it.
            drawn.fill(Qt::transparent);
            QPainter painter(&drawn);
            svg->render(&painter);
            image->setPixmap(drawn);
          } else {
            image->setPixmap(picture.scaled(fits, Qt::KeepAspectRatio, Qt::SmoothTransformation));
          }
          return image;
        },
        QSize(300, 200), "instructionsPicture"));
  }
  auto* card = new PlainCard(theme, inner);
  card->setObjectName("instructionsCard");
  return card;
}

}  // namespace halvex::ui::workflows
