/*
 * Draws the pre-commissioning step from its cubit's state and turns clicks back into cubit calls.
 * The constructor renders the current state, subscribes to later ones and only then starts the
 * cubit, so a write that begins at once is not missed. A new state rebuilds the dialog's options
 * and body from scratch; the write button, the paused page and the error page share one callback
 * that runs onWrite(). When the step becomes done, the owner gets the model, its configuration and
 * the workflows through onDone.
 */
#include "ui/manufacturing_tool/pre_commissioning_modal.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "shared/async/tasks.h"
#include "ui/manufacturing_tool/manufacturing_widgets.h"

namespace halvex::ui {

using Kind = PreCommissioningState::Kind;
using manufacturing::ManufacturingToolWorkflow;

QWidget* makePreCommissioningDetailView(const ManufacturingRunnerLook& look, const PreCommissioningState& state) {
  auto* view = new QWidget;
  view->setObjectName("preCommissioningDetailView");
  auto* row = new QHBoxLayout(view);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(32);
  // Both pointers borrow from the state and may be null; the columns are then empty but keep their
  // fixed width.
  const auto* changed = state.changedProfileUiModel ? &*state.changedProfileUiModel : nullptr;
  const auto* preCommissioning =
      changed && changed->preCommissioningUiModel ? &*changed->preCommissioningUiModel : nullptr;
  const auto column = [&](const std::vector<SectionUiModel>* sections) {
    auto* box = new QWidget;
    box->setFixedWidth(340);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    if (sections && !sections->empty())
      l->addWidget(stepSectionCards(look.theme, *sections,
                                    state.profileUiModel ? state.profileUiModel->displayParameters
                                                         : std::vector<DisplayParameterUiModel>{},
                                    state.model.unitSettings, nullptr, look.texts.get()));
    l->addStretch(1);
    return box;
  };
  row->addWidget(column(preCommissioning ? &preCommissioning->sectionsLeft : nullptr), 0, Qt::AlignTop);
  row->addWidget(column(preCommissioning ? &preCommissioning->sectionsRight : nullptr), 0, Qt::AlignTop);
  return view;
}

PreCommissioningModal::PreCommissioningModal(ManufacturingRunnerLook look, std::shared_ptr<PreCommissioningCubit> cubit,
                                             std::shared_ptr<usb::UsbDeviceConnector> connector, Callbacks callbacks,
                                             QWidget* parent)
    : ManufacturingStepFrame(look.theme, parent), look_(std::move(look)), cubit_(std::move(cubit)),
      connector_(std::move(connector)), callbacks_(std::move(callbacks)) {
  render(cubit_->state());
  // The guarded pointer turns null when the modal is destroyed, so a state delivered late is
  // dropped.
  QPointer<PreCommissioningModal> self(this);
  subscription_ = cubit_->stream().listen([self](const PreCommissioningState& state) {
    if (self) self->render(state);
  });
  cubit_->start();
}

PreCommissioningModal::~PreCommissioningModal() {
  // Cancelled before the cubit closes, so nothing emitted while closing can render a modal that is
  // being destroyed.
  subscription_.cancel();
  cubit_->close();
}

void PreCommissioningModal::render(const PreCommissioningState& state) {
  const auto& t = look_.t();
  const bool automatic = state.fileSetup.proceedAutomatically;
  // The button callbacks hold copies of the shared cubit and of onClose instead of this, so they
  // don't depend on the modal's lifetime.
  auto cubit = cubit_;
  auto onClose = callbacks_.onClose;
  const std::string context = closeContextOf(state.kind);
  auto close = [onClose, context] {
    if (onClose) onClose(context);
  };
  auto write = [cubit] { fireAndForget(cubit->onWrite()); };
  ModalOptions options;
  options.title = qtext(t.preCommissioning());
  options.minWidth = 480;
  options.maxWidth = 1200;
  options.onClose = close;
  // Only the master-detail page blocks closing during a write; the paused and error pages can be
  // left at once.
  options.closeDisabled = state.isWriting() && state.kind == Kind::masterDetail;
  int height = 620;
  detail_ = nullptr;
  switch (state.kind) {
    case Kind::masterDetail: {
      if (state.showDetailView()) detail_ = makePreCommissioningDetailView(look_, state);
      options.body = new ManufacturingWorkflowsMasterDetailView(look_, state.fileSetup, state.workflows, detail_);
      // An automatic run grows by 50 pixels per workflow: three workflows give 620 + 150 = 770.
      height = automatic ? 620 + 50 * static_cast<int>(state.workflows.size()) : 900;
      if (!automatic) {
        options.footerButtons = workflowStepButtons(look_, state.workflows, ManufacturingToolWorkflow::preCommissioning, onClose,
                                                    write, qtext(t.write()), callbacks_.onContinue);
      }
      break;
    }
    case Kind::paused:
      options.body =
          manufacturingPausePage(look_, qtext(t.connectDeviceWritingPaused()), qtext(t.connectDeviceWritingPausedParagraph()), write);
      break;
    case Kind::error:
      // An error state must carry its error, since the optional is dereferenced here.
      options.body = manufacturingErrorPage(look_, *state.error, connector_, write);
      break;
  }
  options.minHeight = height;
  options.maxHeight = height;
  showFrame(std::move(options));
  // Checked after showFrame(), so the finished state is already drawn when the owner hears of it.
  if (becameDone(state.isDone())) {
    if (callbacks_.onDone) callbacks_.onDone(state.model, state.model.configuration, state.workflows);
  }
}

}  // namespace halvex::ui
