#include "ui/device_view/device_view_screen.h"

#include <QGridLayout>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/text_button.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/helpers/scroll_position_keeper.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "ui/common/common_widgets.h"
#include "ui/common/shell_pieces.h"

namespace halvex::ui {

using namespace ui_library;

DeviceView::DeviceView(DeviceViewDependencies dependencies, QWidget* parent) : QWidget(parent), d_(std::move(dependencies)) {
  setObjectName("deviceView");
  provideDeviceCubit(this, d_.cubit);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const auto& state = d_.cubit->state();
  if (state.isUiProfileGenerated) {
    parameters_ = new DesktopDeviceParametersView(d_.look, d_.cubit, d_.writeFlow, [this] { goBack(); });
    layout->addWidget(parameters_);
    return;
  }
  titleRow_ = new QWidget;
  auto* header = new QHBoxLayout(titleRow_);
  header->setContentsMargins(16, 8, 16, 8);
  auto* back = new HalvexTextButton(d_.look.theme, deviceButtonOptions([this] { goBack(); }, QString(), HalvexIcons::leftArrow));
  back->setObjectName("backButton");
  header->addWidget(back);
  const auto& metadata = state.device->metadata();
  const std::string type = metadata ? metadata->deviceType() : "";
  const std::string serial = metadata ? metadata->serialNumber().shownRepresentation() : "";
  titles_ = new QWidget;
  auto* titles = new QVBoxLayout(titles_);
  titles->setContentsMargins(0, 0, 0, 0);
  auto* title = new StyledText(qtext(type), d_.look.theme.textTheme.titleLarge);
  title->setObjectName("deviceViewTitle");
  titles->addWidget(title);
  titles->addWidget(new StyledText(qtext(serial), d_.look.theme.textTheme.bodyMedium));
  header->addWidget(titles_, 1);
  layout->addWidget(titleRow_);
  if (d_.setMobileTitle) d_.setMobileTitle(std::make_shared<HeaderTitleContent>(HeaderTitleContent{type, serial}));
  scroll_ = new QScrollArea;
  scroll_->setObjectName("deviceViewScroll");
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  gridHost_ = new QWidget;
  new QGridLayout(gridHost_);
  scroll_->setWidget(gridHost_);
  // Live values rebuild the cards every few seconds; the page stays where the user is reading.
  keptScroll_ = new ScrollPositionKeeper(scroll_);
  layout->addWidget(scroll_, 1);
  subscriptions_.add(d_.cubit->stream().listen([this](const DeviceState& s) { onState(s); }));
  onState(state);
  if (d_.features) {
    subscriptions_.add(d_.features->stream().listen([this](const DeviceFeaturesState& s) { lockInput(s.currentButton.has_value()); }));
    lockInput(d_.features->state().currentButton.has_value());
  }
}

void DeviceView::lockInput(bool locked) {
  if (!locked) {
    if (inputLock_) inputLock_->hide();
    return;
  }
  if (!inputLock_) {
    // A transparent layer over the screen that swallows every pointer input; dialogs of the run
    // stand above it.
    inputLock_ = new QWidget(this);
    inputLock_->setObjectName("deviceViewInputLock");
    inputLock_->setAttribute(Qt::WA_NoSystemBackground);
  }
  inputLock_->setGeometry(rect());
  inputLock_->raise();
  inputLock_->show();
}

bool DeviceView::isInputLocked() const { return inputLock_ && !inputLock_->isHidden(); }

DeviceView::~DeviceView() {
  subscriptions_.cancelAll();
  if (parametersPopup_) parametersPopup_->remove();
  if (d_.cubit) d_.cubit->close();
  if (d_.features) d_.features->close();
}

QString DeviceView::title() const {
  const auto& metadata = d_.cubit->state().device->metadata();
  return metadata ? qtext(metadata->deviceType()) : QString();
}

bool DeviceView::showsTitleBesideBack() const { return titles_ && !titles_->isHidden(); }

void DeviceView::goBack() {
  // The mobile header's title must not outlive the device view.
  if (titles_ && d_.setMobileTitle) d_.setMobileTitle(nullptr);
  if (d_.onBack) d_.onBack();
}

namespace {
std::optional<std::vector<SectionUiModel>> featuresSectionsOf(const DeviceState& state) {
  const auto& features = state.heldProfileUiModel ? state.heldProfileUiModel->featuresWidgetUiModel : std::nullopt;
  return features ? std::optional(features->sections) : std::nullopt;
}
}  // namespace

void DeviceView::onState(const DeviceState& state) {
  if (state.showDeviceParametersModal) openParameters();
  if (state.scrollToHealthWidget) scrollToHealth();
  const std::tuple<bool, bool, int> flags{state.isLive, state.showAllKpis, static_cast<int>(screenTypeOf(windowWidthOf(this)))};
  // The indicator's blink only repaints the dots: a rebuilt grid would swallow a click under way.
  if (gridHost_)
    for (auto* indicator : gridHost_->findChildren<LiveValueIndicator*>())
      indicator->setFlashing(state.isLive, state.isLiveIndicatorFlashing);
  // The overview shows what the device holds; pending edits show only in the parameter list.
  // Buttons kept for a workflow that has ended are brought up to date now.
  const bool staleFeatures = featuresPanel_ && !state.isWorkflowRunning && featuresSections_ != featuresSectionsOf(state);
  if (shownModel_ == state.heldProfileUiModel && shownFlags_ == flags && !staleFeatures) return;
  shownModel_ = state.heldProfileUiModel;
  shownFlags_ = flags;
  rebuildGrid(state);
  if (keptScroll_) keptScroll_->restore();
}

void DeviceView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (titles_) titles_->setVisible(!isMobile(windowWidthOf(this)));
  if (inputLock_) inputLock_->setGeometry(rect());
  if (gridHost_) onState(d_.cubit->state());
}

void DeviceView::rebuildGrid(const DeviceState& state) {
  auto* grid = static_cast<QGridLayout*>(gridHost_->layout());
  // The features panel outlives a rebuild while its buttons stay the same: a button's checks or
  // workflow dialog under way must not be cut off by new live values.
  // A workflow may change the buttons (PoE on offers "Disable PoE"): its dialog stays until it ends.
  const bool keepFeatures = featuresPanel_ && (state.isWorkflowRunning || featuresSections_ == featuresSectionsOf(state));
  if (featuresPanel_) {
    grid->removeWidget(featuresPanel_);
    featuresPanel_->hide();
    if (!keepFeatures) {
      // Later: the end of its own dialog, inside the panel, may be what brings this state.
      featuresPanel_->deleteLater();
      featuresPanel_ = nullptr;
    }
  }
  // What the cards showed, for the cross-fade of a live refresh (nothing fades on the first display).
  const auto shownKpis = data_ ? data_->shownKpis() : std::vector<std::array<QString, 3>>();
  const auto shownHealth = health_ ? health_->rowStates() : DeviceHealthWidget::RowStates();
  const auto shownHealthRows = health_ && state.isLive ? health_->rowPictures() : std::vector<QPixmap>();
  const auto shownEnergy = energy_ ? energy_->rows() : std::vector<std::array<QString, 3>>();
  const bool fade = state.isLive && data_;
  auto explanation = health_ ? health_->takeExplanation() : DeviceHealthWidget::Explanation{};
  clearLayout(grid);
  data_ = nullptr;
  health_ = nullptr;
  energy_ = nullptr;
  tiles_.clear();
  grid->setContentsMargins(16, 8, 16, 16);
  grid->setSpacing(16);
  const auto type = screenTypeOf(windowWidthOf(this));
  const int columns = deviceGridColumns(type);
  const auto& model = *state.heldProfileUiModel;
  const size_t features = model.featuresWidgetUiModel ? model.featuresWidgetUiModel->parameters().size() : 0;
  std::weak_ptr<DeviceCubit> weak = d_.cubit;
  int row = 0, column = 0;
  const auto place = [&](QWidget* tile, int span) {
    if (column + span > columns) {
      ++row;
      column = 0;
    }
    grid->addWidget(tile, row, column, 1, span, Qt::AlignTop);
    column += span;
  };
  for (const auto tile : deviceTileOrder(type, features)) {
    QWidget* widget = nullptr;
    int span = 1;
    switch (tile) {
      case DeviceTile::data: {
        data_ = new DeviceDataWidget(d_.look, state,
                                     {[weak](bool all) {
                                        if (auto c = weak.lock()) c->onShowAllKpisChanged(all);
                                      },
                                      [weak] {
                                        if (auto c = weak.lock()) c->scrollToHealthWidget();
                                      }},
                                     this);
        if (fade) data_->fadeFrom(shownKpis);
        if (model.isDeviceReadOnly) {
          widget = new QWidget;
          auto* stack = new QVBoxLayout(widget);
          stack->setContentsMargins(0, 0, 0, 0);
          stack->addWidget(makeDeviceReadOnlyCard(d_.look));
          stack->addWidget(data_);
        } else {
          widget = data_;
        }
        span = type >= ScreenType::desktop ? 2 : 1;
        break;
      }
      case DeviceTile::energy:
        if (model.energyWidgetUiModel && !model.energyWidgetUiModel->parameters.empty())
          widget = energy_ = new DeviceEnergyWidget(d_.look, state);
        if (energy_ && fade) energy_->fadeFrom(shownEnergy);
        break;
      case DeviceTile::features:
        if (features > 0 && d_.featuresWidget) {
          if (!featuresPanel_) {
            featuresPanel_ = d_.featuresWidget(state);
            featuresSections_ = model.featuresWidgetUiModel->sections;
          }
          widget = featuresPanel_;
        }
        break;
      case DeviceTile::health:
        if (model.healthWidgetUiModel && !model.healthWidgetUiModel->section.parameters.empty())
          widget = health_ = new DeviceHealthWidget(d_.look, state);
        if (health_ && fade) health_->fadeFrom(shownHealth, shownHealthRows);
        break;
    }
    if (!widget) continue;
    tiles_.push_back(tile);
    place(widget, span);
    // The kept panel was taken out of the last grid; shown before it is placed, it would be a window.
    if (widget == featuresPanel_) widget->show();
  }
  // An open explanation stays over the refreshed card while its row does.
  if (health_)
    health_->keepExplanation(std::move(explanation));
  else if (explanation.popup)
    explanation.popup->remove();
  for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
  grid->setRowStretch(row + 1, 1);
  showFilledLayout(grid);
}

void DeviceView::openParameters() {
  if (parametersPopup_ && parametersPopup_->isShown()) return;
  parametersPopup_ = HalvexPopup::of(this, d_.look.theme);
  parameters_ = new DesktopDeviceParametersView(d_.look, d_.cubit, d_.writeFlow, [this] { closeParameters(); });
  ModalOptions options;
  options.title = parameters_->title();
  options.body = parameters_;
  options.onClose = [this] { parameters_->close(); };
  // The parameter list takes the window's height; it scrolls inside.
  options.minHeight = QWIDGETSIZE_MAX;
  options.bodyFillsHeight = true;
  // As wide as the list with the window's side padding.
  options.maxWidth = DesktopDeviceParametersView::kBodyWidth + 2 * DesktopDeviceParametersView::kInset + 2 * 24;
  auto* modal = new Modal(d_.look.theme, options);
  // The write flow's pages take a box of 480 x 600.
  parameters_->setOnWritingChanged([modal = QPointer<Modal>(modal), options](bool writing) {
    if (!modal) return;
    if (writing)
      modal->setSizeBounds(kWritingSize.width(), kWritingSize.width(), kWritingSize.height(), kWritingSize.height());
    else
      modal->setSizeBounds(options.minWidth, options.maxWidth, options.minHeight, options.maxHeight);
  });
  parameters_->setFrame([frame = QPointer<ModalLayout>(modal->layout())](const QString& title, bool mayClose) {
    if (!frame) return;
    frame->setTitle(title);
    frame->setCloseVisible(mayClose);
  });
  // Escape closes it from the moment it opens, wherever the focus went inside it (after a write too).
  parametersPopup_->show(new DismissOnKeyboardPressListener(modal, [this] {
    if (parameters_) parameters_->close();
  }));
}

void DeviceView::closeParameters() {
  if (parametersPopup_) parametersPopup_->remove();
  parameters_ = nullptr;
  if (d_.cubit && !d_.cubit->isClosed()) d_.cubit->onShowUiModels();
  if (d_.setConnectDeviceButtonVisible) d_.setConnectDeviceButtonVisible(true);
}

void DeviceView::scrollToHealth() {
  if (!health_ || !scroll_) return;
  auto* bar = scroll_->verticalScrollBar();
  const int target = std::clamp(health_->mapTo(gridHost_, QPoint(0, 0)).y() - 100, bar->minimum(), bar->maximum());
  auto* animation = new QPropertyAnimation(bar, "value", this);
  animation->setDuration(1500);
  animation->setEasingCurve(QEasingCurve::InOutCubic);
  animation->setEndValue(target);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace halvex::ui
