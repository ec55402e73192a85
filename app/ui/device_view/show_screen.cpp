/*
 * Shows a screen of parameter cards that follows a shared DeviceCubit. Edits made in a card go to
 * the cubit, and each state on the cubit's stream leads to rebuild(), which replaces the cards.
 * The body widget sits either in a Modal, when a title is given, or in a plain page with its own
 * footer. writing_ and writeFlowShown_ decide together whether the body holds the cards or the
 * write flow. Leaving goes through goBack(), which drops pending edits before it calls onClose.
 */
#include "ui/device_view/show_screen.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_destructive_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;

// The result points into the list the model refers to, so it is usable only as long as that list
// lives unchanged. Null means either that there is no list or that no entry has this name.
const ShowScreenConfigurationUiModel* showScreenModelFor(const ProfileUiModel& model, const DisplayParameterUiModel& button) {
  if (!model.showScreenConfigurationUiModels) return nullptr;
  for (const auto& screen : *model.showScreenConfigurationUiModels)
    if (screen.identifier.displayParameter.name == button.displayParameter.name) return &screen;
  return nullptr;
}

ShowScreenWidget::ShowScreenWidget(const DeviceViewLook& look, Options options, QWidget* parent)
    : QWidget(parent), look_(look), o_(std::move(options)) {
  setObjectName("showScreen");
  setFocusPolicy(Qt::StrongFocus);
  body_ = new QWidget;
  // rebuild() casts this layout back to QVBoxLayout without a check, so the type must stay the
  // same.
  new QVBoxLayout(body_);
  // Callbacks handed to other widgets hold the cubit weakly: they do not extend its life, and one
  // that runs after it is gone does nothing.
  std::weak_ptr<DeviceCubit> weak = o_.cubit;
  revert_ = new SecondaryDestructiveButton(look.theme, deviceButtonOptions([this, weak] {
                                                          dialog_ = showRevertChangesDialog(this, look_, [weak] {
                                                            if (auto c = weak.lock()) c->onRevert();
                                                          });
                                                        },
                                                        qtext(look.texts->revert())));
  write_ = new PrimaryButton(look.theme, deviceButtonOptions([this] {
                                            // A demo device is never written from here.
                                            if (o_.cubit->connectionType() == ConnectionType::simulation) return;
                                            // Set before rebuild(), which chooses the write flow
                                            // by this flag. writeFlowShown_ is still false at this
                                            // point, so rebuild() passes its early return and
                                            // builds the flow.
                                            writing_ = true;
                                            rebuild(o_.cubit->state());
                                          },
                                          qtext(look.texts->write())));
  revert_->setObjectName("revertButton");
  write_->setObjectName("writeButton");
  auto* layout = new QVBoxLayout(this);
  if (o_.title) {
    // The dialog form is a workflow dialog like the others: its close and back arrow, and Escape,
    // leave it (asking first when there are edits).
    layout->setContentsMargins(0, 0, 0, 0);
    ModalOptions modal;
    modal.title = *o_.title;
    modal.onClose = [this] { goBack(); };
    modal.onBack = [this] { goBack(); };
    modal.footerButtons = {revert_, write_};
    modal.body = body_;
    modal.minWidth = 480;
    modal.maxWidth = 480;
    modal.minHeight = 560;
    modal_ = new Modal(look.theme, modal);
    layout->addWidget(modal_);
  } else {
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addWidget(body_, 1);
    footer_ = new QWidget;
    auto* footer = new QHBoxLayout(footer_);
    footer->setSpacing(8);
    footer->addWidget(revert_, 1);
    footer->addWidget(write_, 1);
    layout->addWidget(footer_);
  }
  // Reverting comes before the subscription, and the first drawing is an explicit rebuild() that
  // does not wait for a stream event. modal_ or footer_ must be set by then, because rebuild()
  // adjusts them.
  o_.cubit->onRevert();
  subscriptions_.add(o_.cubit->stream().listen([this](const DeviceState& state) { rebuild(state); }));
  rebuild(o_.cubit->state());
}

ShowScreenWidget::~ShowScreenWidget() {
  // The listener captures this as a plain pointer, so it is cancelled before any member is
  // destroyed.
  subscriptions_.cancelAll();
  if (dialog_) dialog_->remove();
}

void ShowScreenWidget::rebuild(const DeviceState& state) {
  // Once writing_ is true the buttons disappear, even though the state still has changes during
  // the write.
  const bool buttons = state.hasChanges() && !writing_;
  // In the dialog form footer_ is null and the buttons are in the modal's footer, so they are also
  // hidden one by one.
  if (footer_) footer_->setVisible(buttons);
  revert_->setVisible(buttons);
  write_->setVisible(buttons);
  // A running write is left through the write flow's own controls.
  if (modal_) modal_->layout()->setCloseVisible(!writing_);
  // A running write stays as it is: a new state of the device view must not start it again.
  if (writing_ && writeFlowShown_) return;
  auto* box = static_cast<QVBoxLayout*>(body_->layout());
  clearLayout(box);
  sections_ = 0;
  // Reset with each full rebuild, so that the next press of Write gets past the early return above
  // and creates a new flow.
  writeFlowShown_ = false;
  std::weak_ptr<DeviceCubit> weak = o_.cubit;
  if (writing_) {
    writeFlowShown_ = true;
    // The write flow may call back after this widget is deleted. QPointer is null by then, and the
    // callbacks return before touching a member.
    QPointer<ShowScreenWidget> self(this);
    ParameterWriteCallbacks callbacks;
    callbacks.onBack = [self] {
      if (!self) return;
      // Cleared before rebuild(): with both flags still set, rebuild() would return early and
      // leave the write flow on show.
      self->writing_ = false;
      self->rebuild(self->o_.cubit->state());
    };
    callbacks.onWriteSuccess = [self, weak](const DeviceConfiguration& written) {
      if (!self) return;
      // Cleared before onWorkflowSuccess(), so that a state emitted from there is drawn as cards
      // and not ignored as part of a running write. The rebuild at the end draws the cards even if
      // the cubit is closed.
      self->writing_ = false;
      if (auto c = weak.lock(); c && !c->isClosed()) c->onWorkflowSuccess(written);
      self->rebuild(self->o_.cubit->state());
    };
    if (o_.writeFlow)
      box->addWidget(o_.writeFlow(state.device, state.currentDeviceConfiguration, state.deviceConfigurationChanges,
                                  o_.title.has_value(), callbacks));
    return;
  }
  // Looked up anew for each state, because the pointer belongs to that state's model.
  const auto* screen = showScreenModelFor(*state.profileUiModel, o_.currentButton);
  if (!screen) return;
  // A button inside the screen runs its feature's checks and opens its workflow over the screen.
  std::function<void(QWidget*, const DisplayParameterUiModel&)> buttonCallback;
  // The wrapper holds its own copy of the handler and drops the widget argument. Without a handler
  // it stays empty, and the cards receive an empty function.
  if (o_.onButton)
    buttonCallback = [onButton = o_.onButton](QWidget*, const DisplayParameterUiModel& button) { onButton(button); };
  for (const auto& section : screen->sections) {
    // Empty sections are neither drawn nor counted: of three sections with one empty,
    // sectionCount() gives 2.
    if (section.parameters.empty()) continue;
    ++sections_;
    box->addWidget(new SectionCard(look_, {.title = section.title,
                                           .parameters = section.parameters,
                                           .initialParameters = state.initialProfileUiModel->displayParameters,
                                           .unitSettings = state.unitSettings,
                                           .editable = true,
                                           .genericTitle = state.isUiProfileGenerated,
                                           .onChange = [weak](const DisplayParameter& p, const ScriptValue& v) {
                                             if (auto c = weak.lock()) c->onPropertyChanged(p, v);
                                           },
                                           .configuration = state.newDeviceConfiguration.value_or(state.currentDeviceConfiguration),
                                           .onButton = buttonCallback}));
  }
  // The stretch takes up spare height, so a few cards stay at the top instead of spreading out.
  box->addStretch();
}

void ShowScreenWidget::keyPressEvent(QKeyEvent* event) {
  // Only the dialog form handles Escape; the page form leaves it to QWidget. The key is accepted
  // even during a write, when goBack() does nothing, so it does not travel on to a parent widget.
  if (event->key() == Qt::Key_Escape && modal_) {
    event->accept();
    goBack();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ShowScreenWidget::goBack() {
  if (writing_) return;
  std::weak_ptr<DeviceCubit> weak = o_.cubit;
  // Holds copies instead of this, so neither step reads a member, even if onClose leads to the
  // deletion of the widget.
  const auto close = [weak, onClose = o_.onClose] {
    if (auto c = weak.lock()) c->onRevert();
    if (onClose) onClose();
  };
  if (o_.cubit->state().hasChanges()) {
    dialog_ = showRevertChangesDialog(this, look_, close);
    return;
  }
  close();
}

}  // namespace halvex::ui
