/*
 * Runs a workflow that writes values named by the device's UI profile to switch off NFC. The first
 * screen shows a caution and instructions; its button asks for confirmation, and the dialog's
 * proceed handler calls onDisableNfc, which collects the changes and starts the write.
 * writeRequest gives the write flow the changes from the cubit's state together with an operation
 * that leads back to writeOperation, where the retrying use case does the writing.
 */
#include "ui/workflows/disable_nfc/disable_nfc_widget.h"

#include <QVBoxLayout>

#include "shared/assets/delivered_assets.h"
#include "ui/common/common_widgets.h"
#include "ui/nfc/workflow_images.h"
#include "ui/services/translated_string_extension.h"
#include "ui/workflows/frame/retry_write_configuration_use_case.h"
#include "ui/workflows/frame/workflow_ids.h"
#include "ui/workflows/frame/workflow_screens.h"

namespace halvex::ui::workflows {

// `access` goes to the base as a copy because the two members initialised after it still read from
// it. starting_ keeps the device configuration as it was when the workflow opened, and its
// correlation id goes with the write.
DisableNfcCubit::DisableNfcCubit(std::shared_ptr<DeviceViewAccess> access,
                                 std::shared_ptr<cloud::LogSearchEventsService> logSearch)
    : SingleWriteWorkflowCubit(access, workflow_id::disableNfc, std::move(logSearch)),
      configuration_(access->device()->uiProfile().configurations().disableNfcConfiguration),
      starting_(access->deviceConfiguration()) {}

// Without a configuration there is nothing to write. The restart value joins the same change map,
// so both are started as one write, and it is added only when the profile gives both the parameter
// and its value.
void DisableNfcCubit::onDisableNfc() {
  if (!configuration_) return;
  const auto& profile = *deviceView()->device()->deviceProfile();
  auto changes = numberChange(profile, configuration_->disableNfcParameter.name, configuration_->disableNfcParameterValue);
  if (configuration_->restartParameter && configuration_->restartParameterValue)
    for (const auto& [property, value] :
         numberChange(profile, configuration_->restartParameter->name, *configuration_->restartParameterValue))
      changes.set(property, value);
  startWrite(std::move(changes));
}

// Takes its arguments by value, so the coroutine's frame owns them while the write is awaited.
QCoro::Task<WriteResult> DisableNfcCubit::writeOperation(std::shared_ptr<DeviceServices> services, HalvexDevicePtr device,
                                                         std::shared_ptr<DeviceConnector> connector) {
  auto changes = state().deviceConfigurationChanges;
  auto written = co_await RetryWriteConfigurationUseCase().execute(starting_.correlationId(), std::move(device),
                                                                   std::move(services), std::move(changes),
                                                                   std::string(workflow_id::disableNfc), std::move(connector));
  co_return written;
}

DisableNfcWidget::DisableNfcWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                   std::shared_ptr<DeviceViewAccess> access, std::optional<QString> title,
                                   std::function<void()> onClosed, std::shared_ptr<cloud::LogSearchEventsService> logSearch,
                                   QWidget* parent)
    : SingleWriteWorkflowWidget(theme, texts, std::make_unique<DisableNfcCubit>(access, std::move(logSearch)),
                                std::move(title), std::move(onClosed), parent) {
  setObjectName("disableNfc");
  // The cast holds because the constructor itself creates the cubit as a DisableNfcCubit. typed_
  // must be set before start(), as the screen functions below use it.
  typed_ = static_cast<DisableNfcCubit*>(&cubit());
  start();
}

QWidget* DisableNfcWidget::firstScreenBody() {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->addWidget(cautionCard(theme_, qtext(texts_.caution()), qtext(texts_.disableNfcWarningText()), true));
  // A missing configuration or missing instructions give an empty text; the card is added either
  // way.
  const auto& configuration = typed_->configuration();
  const QString html = configuration && configuration->instructions ? qtext(translate(*configuration->instructions, texts_))
                                                                    : QString();
  layout->addWidget(instructionsCard(theme_, qtext(texts_.instructions()), html,
                                     QString::fromStdString(files::deliveredAssetFile(libraryImageAsset("nfc.svg")).string())));
  layout->addStretch();
  return column;
}

void DisableNfcWidget::leaveAfterWrite() { leaveToHome(); }

std::vector<FooterButton> DisableNfcWidget::firstScreenButtons() {
  // A profile that offers the action without saying what to write: nothing to start.
  return {{qtext(texts_.disableNfc()), [this] { askToProceed(); }, typed_->configuration().has_value(), true, "disableNfc"}};
}

// The profile's own warning is preferred, with a general text when it has none.
void DisableNfcWidget::askToProceed() {
  const auto& configuration = typed_->configuration();
  const QString message = configuration && configuration->changeWarningMessage
                              ? qtext(translate(*configuration->changeWarningMessage, texts_))
                              : qtext(texts_.disableNfcDialogText());
  showConfirmationDialog(popup(), theme_,
                         {true, qtext(texts_.instructions()), message, qtext(texts_.proceed()), true,
                          qtext(texts_.deleteCancel()), [this] { typed_->onDisableNfc(); }});
}

WriteFlowRequest DisableNfcWidget::writeRequest() {
  const auto& access = *typed_->deviceView();
  // The operation captures the cubit and not the widget. The pointer does not keep it alive, so
  // the cubit must outlive every use of the operation.
  auto* cubit = typed_;
  CustomWriteOperation write = [cubit](std::shared_ptr<DeviceServices> services, HalvexDevicePtr device,
                                       std::shared_ptr<DeviceConnector> connector) {
    return cubit->writeOperation(std::move(services), std::move(device), std::move(connector));
  };
  return {access.device(), access.deviceConfiguration(), typed_->state().deviceConfigurationChanges, frame()->isDialog(),
          workflow_id::disableNfc, std::move(write), false};
}

}  // namespace halvex::ui::workflows
