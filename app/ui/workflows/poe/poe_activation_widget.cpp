/*
 * Switches Power over Ethernet on a device to the opposite of its present state, after a warning
 * the user has to confirm. The free functions work out the present state and its texts from the
 * device view and the UI profile. The cubit fixes that state once when it is built and derives the
 * step to perform and the value to write from it. The widget shows the step's instructions, and
 * only a confirmed warning leads to the cubit's write. The success screen then reads the state
 * from the device view again.
 */
#include "ui/workflows/poe/poe_activation_widget.h"

#include <QVBoxLayout>

#include "halvex_ui_library/helpers/styled_text.h"
#include "shared/assets/delivered_assets.h"
#include "ui/common/common_widgets.h"
#include "ui/services/translated_string_extension.h"
#include "ui/workflows/frame/workflow_ids.h"
#include "ui/workflows/frame/workflow_screens.h"

namespace halvex::ui::workflows {

// False covers a module that is off as well as a state that cannot be told: no model, no profile
// workflow, no such property, no value, or a value that is not a number. The workflow then offers
// enabling.
bool isPoeEnabled(const DeviceViewAccess& access) {
  const auto configuration = access.deviceConfiguration();
  const auto model = buildProfileUiModel(access, configuration).poeActivationWorkflowUiModel;
  const auto& profileWorkflow = access.device()->uiProfile().configurations().poeActivationWorkflow;
  if (!model || !profileWorkflow) return false;
  const auto property = configuration.deviceProfile()->getDevicePropertyByName(model->parameter.displayParameter.name);
  if (!property) return false;
  const auto value = configuration.getValue(*property);
  const auto* number = value ? std::get_if<NumberPropertyValue>(&*value) : nullptr;
  // The comparison is exact: an enable value of 1 matches a stored 1.0, and every other number
  // counts as off, not only the disable value.
  return number && number->value == static_cast<double>(profileWorkflow->enable.parameterValue);
}

std::optional<QString> poeActivationTitle(const DeviceViewAccess& access, const l10n::AppLocalizations& texts,
                                          std::optional<QString> given) {
  const auto& workflow = access.device()->uiProfile().configurations().poeActivationWorkflow;
  if (!given || !workflow) return given;
  // The title names the coming action, not the state: with PoE on it is the title of the disable
  // step.
  return qtext(translate(isPoeEnabled(access) ? workflow->disable.title : workflow->enable.title, texts));
}

std::optional<QString> poeStateText(const DeviceViewAccess& access, const l10n::AppLocalizations& texts) {
  const auto model = buildProfileUiModel(access, access.deviceConfiguration()).poeActivationWorkflowUiModel;
  if (!model || !model->parameter.displayTitle) return std::nullopt;
  // A model value that is not a translated option, such as a plain number, gives no state text.
  const auto* option = std::get_if<TranslatedString>(&model->parameter.value);
  if (!option) return std::nullopt;
  return qtext(translate(*model->parameter.displayTitle, texts)) + ": " + qtext(translate(*option, texts));
}

// The state is read once and passed on, because the base class needs the workflow id before
// poeEnabled_ exists. The pointer is copied, not moved, as the same argument list also
// dereferences it.
PoeActivationCubit::PoeActivationCubit(std::shared_ptr<DeviceViewAccess> access,
                                       std::shared_ptr<cloud::LogSearchEventsService> logSearch)
    : PoeActivationCubit(access, isPoeEnabled(*access), std::move(logSearch)) {}

PoeActivationCubit::PoeActivationCubit(std::shared_ptr<DeviceViewAccess> access, bool enabled,
                                       std::shared_ptr<cloud::LogSearchEventsService> logSearch)
    : SingleWriteWorkflowCubit(access, enabled ? workflow_id::disablePoe : workflow_id::enablePoe, std::move(logSearch)),
      poeEnabled_(enabled),
      model_(buildProfileUiModel(*access, access->deviceConfiguration()).poeActivationWorkflowUiModel) {}

// Follows the state found at construction, so the step stays the same after a write has changed
// the device view.
std::optional<PoeActivationStepUiModel> PoeActivationCubit::step() const {
  if (!model_) return std::nullopt;
  return poeEnabled_ ? model_->disable : model_->enable;
}

void PoeActivationCubit::onPoeActivation() {
  PropertyToValueMap change;
  // A step exists only together with model_, which makes the model_ access below valid. Without a
  // model the change stays empty and is still passed to startWrite.
  if (const auto performed = step())
    change = numberChange(*deviceView()->device()->deviceProfile(), model_->parameter.displayParameter.name,
                          performed->parameterValue);
  startWrite(std::move(change));
}

PoeActivationWidget::PoeActivationWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                         std::shared_ptr<DeviceViewAccess> access, std::optional<QString> title,
                                         std::function<void()> onClosed,
                                         std::shared_ptr<cloud::LogSearchEventsService> logSearch, QWidget* parent)
    : SingleWriteWorkflowWidget(theme, texts, std::make_unique<PoeActivationCubit>(access, std::move(logSearch)),
                                poeActivationTitle(*access, texts, std::move(title)), std::move(onClosed), parent) {
  setObjectName("poeActivation");
  // The downcast holds because the constructor handed exactly this cubit type to the base class.
  // The pointer does not own the cubit.
  typed_ = static_cast<PoeActivationCubit*>(&cubit());
  // Comes last because the screen overrides dereference typed_. In the base constructor, virtual
  // calls would not reach them yet.
  start();
}

QWidget* PoeActivationWidget::firstScreenBody() {
  const auto step = typed_->step();
  const QString html = step ? qtext(translate(step->instructions, texts_)) : QString();
  QString picture;
  if (const auto& model = typed_->poeModel()) picture = QString::fromStdString(files::deliveredAssetFile(model->instructionsImagePath).string());
  // Created without a parent, so whoever receives the column has to take ownership. The layout
  // makes the widgets added below its children.
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  // What the module does now, so the change below reads as the one it is.
  if (const auto state = poeStateText(*typed_->deviceView(), texts_)) {
    auto* current = new ui_library::StyledText(*state, theme_.textTheme.titleSmall, 0);
    current->setObjectName("poeCurrentState");
    layout->addWidget(current);
  }
  // The stretch of 1 gives the card the spare height, while the state line above keeps its own.
  layout->addWidget(instructionsCard(theme_, qtext(texts_.instructions()), html, picture), 1);
  return column;
}

std::vector<FooterButton> PoeActivationWidget::firstScreenButtons() {
  // The button only opens the question; the write starts from the dialog's proceed callback.
  return {{qtext(texts_.writeToDevice()), [this] { askToProceed(); }, true, true, "writeToDevice"}};
}

void PoeActivationWidget::askToProceed() {
  const auto& model = typed_->poeModel();
  const QString warning = model ? qtext(translate(model->changeWarningMessage, texts_)) : QString();
  showConfirmationDialog(popup(), theme_,
                         {false, qtext(texts_.caution()), warning, qtext(texts_.proceed()), false,
                          qtext(texts_.deleteCancel()), [this] { typed_->onPoeActivation(); }});
}

WriteFlowRequest PoeActivationWidget::writeRequest() {
  const auto& access = *typed_->deviceView();
  // Evaluated against the device view at the time of the call, not taken from poeEnabled_.
  const std::string id = isPoeEnabled(access) ? workflow_id::disablePoe : workflow_id::enablePoe;
  return {access.device(), access.deviceConfiguration(), typed_->state().deviceConfigurationChanges, frame()->isDialog(),
          id, nullptr, true};
}

QWidget* PoeActivationWidget::successScreenBody() {
  // The state the module is in now (the device view holds what was written).
  return new WorkflowCompletedWidget(theme_, texts_, std::nullopt, poeStateText(*typed_->deviceView(), texts_));
}

}  // namespace halvex::ui::workflows
