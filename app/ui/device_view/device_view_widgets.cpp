/*
 * Builds the tiles and small pieces of a device's screen from one state: key figures with picture
 * and health status, the health list, the energy figures, the raw data list and their dialogs. A
 * tile reads the state in its constructor and remembers the texts it showed, so a tile built from
 * a later state can be handed those through fadeFrom and cross-fade what changed in the same
 * place. An open health explanation moves the same way, taken from the old tile and offered to the
 * new one. Buttons reach the state holder by walking up their parent widgets to a registered
 * scope. The two functions at the end choose column count and tile order from the screen type.
 */
#include "ui/device_view/device_view_widgets.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "application/services/device_image_service.h"
#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/primary_destructive_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/buttons/text_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/search_bar/halvex_search_bar.h"
#include "shared/assets/assets_directory.h"
#include "shared/ioc/service_provider.h"
#include "ui/common/common_widgets.h"
#include "ui/common/shell_pieces.h"
#include "ui/device_view/device_cubit.h"
#include "ui/device_view/display_parameter_with_preferred_unit.h"
#include "ui/services/translated_string_extension.h"

namespace halvex::ui {

using namespace ui_library;

namespace {

// Warnings and errors share the warning glyph, so the colour passed along with it is what tells
// them apart.
constexpr Glyph kSuccessGlyph = 0xE9A9, kWarningGlyph = 0xE9C9, kNeutralGlyph = 0xE979;
const QColor kSuccess(0x6A, 0xC2, 0x59), kWarning(0xE0, 0xA7, 0x15), kError(0xA4, 0x06, 0x06),
    kGrey(0x78, 0x78, 0x78), kLightGrey(0xC4, 0xC4, 0xC4);

// Margins and spacing are set explicitly because Qt would otherwise take them from the platform
// style. The layout belongs to the owner widget.
QVBoxLayout* column(QWidget* owner, int spacing = 0, QMargins margins = {}) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(margins);
  layout->setSpacing(spacing);
  return layout;
}

// A surface-coloured row at least 60 high: title left, trailing element right.
QWidget* valueRow(const DeviceViewLook& look, QWidget* leading, const QString& title, QWidget* trailing) {
  auto* row = new QWidget;
  row->setMinimumHeight(60);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(16, 8, 16, 8);
  layout->setSpacing(12);
  if (leading) layout->addWidget(leading);
  // The stretch of 1 gives the title the spare width, which pushes the trailing element to the
  // right edge; a null leading or trailing element simply takes no place.
  layout->addWidget(new StyledText(title, look.theme.textTheme.bodyLarge, 2), 1);
  if (trailing) layout->addWidget(trailing);
  return new PlainCard(look.theme, row);
}

// The unit is joined with one space when there is one, so "21" and "kWh" give "21 kWh", while an
// empty unit leaves "21" without a trailing space.
StyledText* valueText(const DeviceViewLook& look, const QString& value, const QString& unit) {
  auto* text = new StyledText(unit.isEmpty() ? value : value + " " + unit, look.theme.textTheme.titleMedium, 1,
                              Qt::AlignRight | Qt::AlignVCenter);
  text->setObjectName("valueText");
  return text;
}

QWidget* labeled(const DeviceViewLook& look, const QString& title, QWidget* content, QWidget* trailing) {
  return new LabeledCard(look.theme, title, content, trailing, std::nullopt);
}

// The thin grey line that sets the first six key figures apart from the rest.
QWidget* kpiSeparator() {
  auto* line = new QFrame;
  line->setObjectName("kpiSeparator");
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet("color: #E0E0E0");
  return line;
}

// Live values cross-fade: what was shown (a text, or a picture of the old row) fades out over the new
// one as the new one fades in.
constexpr int kValueFadeMs = 750;
// Takes ownership of the outgoing widget: it is deleted when its fade ends, or at once when the
// shown widget has no parent to place it in. The shown widget must already sit in its layout,
// since the outgoing one is laid over it as a sibling. Passing null for the outgoing widget gives
// a plain fade-in.
void crossFade(QWidget* shown, QWidget* outgoing) {
  auto* incoming = new QGraphicsOpacityEffect(shown);
  // The opacity starts at 0 before the animation runs, so the new value does not flash up at full
  // strength first.
  incoming->setOpacity(0);
  shown->setGraphicsEffect(incoming);
  auto* fadeIn = new QPropertyAnimation(incoming, "opacity", shown);
  fadeIn->setObjectName("valueFade");
  fadeIn->setDuration(kValueFadeMs);
  fadeIn->setStartValue(0.0);
  fadeIn->setEndValue(1.0);
  QPointer<QWidget> target(shown);
  QObject::connect(fadeIn, &QPropertyAnimation::finished, shown, [target] {
    // Dropping the effect also deletes it and lets the widget paint directly again. The guarded
    // pointer covers a widget that went away in the meantime.
    if (target) target->setGraphicsEffect(nullptr);
  });
  if (outgoing && shown->parentWidget()) {
    outgoing->setObjectName("fadingOldValue");
    // Reparenting hides a widget, which is why it is shown explicitly further down. It joins no
    // layout, so it takes no room and can lie on top of the new value.
    outgoing->setParent(shown->parentWidget());
    // The old value lies over the new one during the fade, so without this it would swallow clicks
    // meant for a button beneath it.
    outgoing->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* fading = new QGraphicsOpacityEffect(outgoing);
    outgoing->setGraphicsEffect(fading);
    auto* fadeOut = new QPropertyAnimation(fading, "opacity", outgoing);
    fadeOut->setDuration(kValueFadeMs);
    fadeOut->setStartValue(1.0);
    fadeOut->setEndValue(0.0);
    // Deleting the old widget also deletes its effect and this animation, both of which are its
    // children; deleteLater waits until the signal has been handled.
    QObject::connect(fadeOut, &QPropertyAnimation::finished, outgoing, &QObject::deleteLater);
    // Follows the new one's place once the layout has set it.
    QTimer::singleShot(0, outgoing, [outgoing, target] {
      // The timer fires on a later pass of the event loop, by which time the tile may have been
      // rebuilt and the new widget destroyed.
      if (!target) return;
      outgoing->setGeometry(target->geometry());
      outgoing->show();
      outgoing->raise();
    });
    fadeOut->start();
  } else {
    delete outgoing;
  }
  fadeIn->start();
}

// The figures (title, value, unit) whose value changed in the same place cross-fade from the text
// shown before.
void fadeChangedFigures(const std::vector<std::array<QString, 3>>& now, const std::vector<std::array<QString, 3>>& previous,
                        const std::vector<StyledText*>& texts, Qt::Alignment alignment) {
  // Stops at the shortest of the three lists, so going from six figures to ten compares the first
  // six places and leaves the added ones without a fade. The texts must be in the same order as
  // the current figures.
  for (size_t i = 0; i < now.size() && i < previous.size() && i < texts.size(); ++i) {
    if (previous[i][0] != now[i][0]) continue;  // another figure in that place: no fade
    if (previous[i][1] == now[i][1] && previous[i][2] == now[i][2]) continue;
    // The old text is put together the way the tiles do it. With "20" and "°C" before and "68" and
    // "°F" now under the same title, "20 °C" fades out over "68 °F", so a change of unit fades
    // too.
    const QString old = previous[i][1] + (previous[i][2].isEmpty() ? "" : " " + previous[i][2]);
    crossFade(texts[i], new StyledText(old, texts[i]->style(), 1, alignment));
  }
}

// Where the device picture of an image name lies: the device image service's path under the
// program's folder of delivered files.
QString deviceImageFile(const std::string& name) {
  // A registered image service is preferred; otherwise a temporary one answers, so pictures can be
  // found even where no service locator was set up.
  std::string relative;
  if (ioc::hasServiceLocator() && ioc::serviceLocator()->isRegistered<images::DeviceImageService>())
    relative = ioc::serviceLocator()->get<images::DeviceImageService>()->getDeviceImagePath(name);
  else
    relative = images::DeviceImageService(nullptr).getDeviceImagePath(name);
  // The service names it from the program's folder; its "assets" folder is the assets directory.
  constexpr std::string_view kAssets = "assets/";
  // Without this the folder would appear twice in the joined path. A path such as "assets/a/b.png"
  // becomes "a/b.png" and is then put under the assets directory; a path without the prefix is
  // joined as it is.
  if (relative.starts_with(kAssets)) relative.erase(0, kAssets.size());
  return QString::fromStdString((assetsDirectory() / relative).string());
}

// The device picture: as wide as its column less its margin of 16 on each side, or at its natural
// size where no width is given, though never wider than that (a large picture would be cut off in a
// narrow window); the program's generic device picture when the named one is missing.
class DeviceImage final : public QLabel {
public:
  DeviceImage(const std::optional<std::string>& name, bool fitWidth) : fitWidth_(fitWidth) {
    setObjectName("deviceImage");
    setAlignment(Qt::AlignCenter);
    if (name) picture_.load(deviceImageFile(*name));
    if (picture_.isNull()) picture_.load(deviceImageFile("default_device"));
    // This is true for the generic picture as well, and false when neither picture could be
    // loaded.
    setProperty("pictureFound", !picture_.isNull());
    setMinimumWidth(0);
    // Ignoring the width hint lets the column shrink again. Otherwise the pixmap's own width would
    // act as the label's minimum, and a picture once scaled up would hold the column open.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    if (picture_.isNull()) return;
    const int width = shownWidth(this->width());
    // Scaling starts from the loaded picture and not from the pixmap on show, so repeated resizing
    // does not blur it. An unchanged width is skipped because setting a pixmap updates the label's
    // geometry and could start another layout pass.
    if (pixmap().isNull() || pixmap().width() != width)
      setPixmap(width == picture_.width() ? picture_ : picture_.scaledToWidth(width, Qt::SmoothTransformation));
  }
  bool hasHeightForWidth() const override { return !picture_.isNull(); }
  // Gives the layout the height that keeps the proportions. A picture of 400 by 300 in a column
  // 332 wide is shown 300 wide, so the height is 300 * 300 / 400 = 225. Multiplying before
  // dividing keeps the integer result exact to the pixel.
  int heightForWidth(int width) const override {
    if (!hasHeightForWidth()) return QLabel::heightForWidth(width);
    return picture_.height() * shownWidth(width) / std::max(1, picture_.width());
  }

private:
  // Both resizing and the height calculation go through here, so the reserved height fits the
  // drawn picture. A column of 332 leaves 300: a picture 200 wide is drawn at 300 when fitted and
  // at 200 otherwise. A column of 32 or less gives 1, so the scaled width is not zero or negative.
  int shownWidth(int columnWidth) const {
    const int room = std::max(1, columnWidth - 32);
    return fitWidth_ ? room : std::min(room, picture_.width());
  }
  QPixmap picture_;
  bool fitWidth_;
};

// Returns title, value and unit as display texts, in that order; fadeChangedFigures relies on
// these positions. The value and the unit come from the same settings, so they belong together,
// and a missing unit becomes an empty string. The look must carry a rounder, as it is dereferenced
// here.
std::array<QString, 3> figure(const DeviceViewLook& look, const DisplayParameterUiModel& model,
                              const units::UnitSettings& settings) {
  const TextOf text = [&look](const TranslatedString& t) { return look.text(t); };
  return {qtext(look.text(model.displayTitle)),
          qtext(DisplayParameterWithPreferredUnit::getConvertedValue(text, model, settings, *look.rounder)),
          qtext(DisplayParameterWithPreferredUnit::getPreferredUnit(text, model, settings).value_or(""))};
}

}  // namespace

ButtonOptions deviceButtonOptions(std::function<void()> onPressed, QString text, std::optional<Glyph> icon) {
  ButtonOptions options;
  options.onPressed = std::move(onPressed);
  options.text = std::move(text);
  options.icon = icon;
  return options;
}

// Without a set of texts the English wording is used. The widgets below that dereference
// look.texts for their own labels need it set all the same.
std::string DeviceViewLook::text(const TranslatedString& value) const {
  return texts ? translate(value, *texts) : value.en;
}

// ---- Live indicator, read-only card, revert dialog ----

LiveValueIndicator::LiveValueIndicator(const DeviceViewLook& look, bool isLive, bool isFlashing, QWidget* parent)
    : QWidget(parent), dot_(dotColor(isLive, isFlashing)) {
  setObjectName("liveValueIndicator");
  auto* row = new QHBoxLayout(this);
  // The 14 pixels on the right keep the label clear of the dot that paintEvent draws there, which
  // reaches from 9 to 1 pixels before the edge.
  row->setContentsMargins(0, 0, 14, 0);
  label_ = new StyledText(qtext(isLive ? look.texts->live() : look.texts->notLive()),
                          look.theme.textTheme.bodySmall.withColor(kGrey));
  row->addWidget(label_);
}

// Recolours the dot alone; the label keeps the wording chosen in the constructor. An unchanged
// colour causes no repaint.
void LiveValueIndicator::setFlashing(bool isLive, bool isFlashing) {
  const QColor dot = dotColor(isLive, isFlashing);
  if (dot == dot_) return;
  dot_ = dot;
  update();
}

// The flash flag inverts the resting colour: a live value is green and turns grey while flashing,
// a value that is not live is grey and turns green. Switching the flag back and forth therefore
// blinks the dot in either case.
QColor LiveValueIndicator::dotColor(bool isLive, bool isFlashing) { return isLive != isFlashing ? kSuccess : kLightGrey; }

QString LiveValueIndicator::labelText() const { return label_->text(); }

void LiveValueIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(dot_);
  // The centre lies 5 pixels from the right edge and the radius is 4, which leaves one pixel free
  // for the smoothed rim.
  p.drawEllipse(QPointF(width() - 5, height() / 2.0), 4, 4);
}

QWidget* makeDeviceReadOnlyCard(const DeviceViewLook& look) {
  auto* inner = new QWidget;
  auto* layout = column(inner, 8, {16, 16, 16, 16});
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(new HalvexIcon(HalvexIcons::unavailable, 36, kError));
  titleRow->addWidget(new StyledText(qtext(look.texts->nfcInterfaceBlockedCardTitle()),
                                     look.theme.textTheme.titleSmall.withColor(kError), 1), 1);
  layout->addLayout(titleRow);
  layout->addWidget(new StyledText(qtext(look.texts->nfcInterfaceBlockedCardText()), look.theme.textTheme.bodyLarge, 0));
  auto* card = new HalvexCard(look.theme, inner, HalvexCardType::error);
  card->setObjectName("deviceReadOnlyCard");
  return card;
}

// Shows the question at once and returns the popup, so that the caller can hold it or close it
// early. Yes runs the given action and closes; No and the close control just close.
std::shared_ptr<HalvexPopup> showRevertChangesDialog(QWidget* context, const DeviceViewLook& look,
                                                     std::function<void()> onConfirm) {
  std::shared_ptr<HalvexPopup> popup = HalvexPopup::of(context, look.theme);
  // The handlers below live inside the dialog that the popup shows, so they hold it weakly. A
  // shared pointer there could make the popup keep itself alive.
  std::weak_ptr<HalvexPopup> weak = popup;
  HalvexDialogOptions options;
  options.icon = new HalvexIcon(kWarningGlyph, 36, kError);
  options.primaryButton = new PrimaryDestructiveButton(look.theme, deviceButtonOptions([weak, onConfirm] {
                                                                      // The action runs first, while the popup still
                                                                      // exists; it may be empty, in which case Yes merely
                                                                      // closes the dialog.
                                                                      if (onConfirm) onConfirm();
                                                                      if (auto p = weak.lock()) p->remove();
                                                                    },
                                                                    qtext(look.texts->yes())));
  options.secondaryButton = new SecondaryButton(look.theme, deviceButtonOptions([weak] {
                                                               if (auto p = weak.lock()) p->remove();
                                                             },
                                                             qtext(look.texts->no())));
  options.onCloseButtonPressed = [weak] {
    if (auto p = weak.lock()) p->remove();
  };
  auto* dialog = HalvexDialog::error(look.theme, qtext(look.texts->cancelWriteDialogTitle()),
                                     new StyledText(qtext(look.texts->cancelWriteDialogContent()),
                                                    look.theme.textTheme.bodyLarge, 0),
                                     options);
  dialog->setObjectName("revertChangesDialog");
  options.primaryButton->setObjectName("revertYes");
  options.secondaryButton->setObjectName("revertNo");
  popup->show(dialog);
  return popup;
}

// ---- Data panel ----

namespace {
// Maps a widget to the state holder provided for everything below it. The pointers are weak, so an
// entry does not prolong the life of a state holder. There is no locking, so this belongs to the
// user interface thread.
std::map<const QWidget*, std::weak_ptr<DeviceCubit>>& deviceCubitScopes() {
  static std::map<const QWidget*, std::weak_ptr<DeviceCubit>> scopes;
  return scopes;
}
}  // namespace

// Providing a second time for the same widget replaces the earlier entry.
void provideDeviceCubit(QWidget* scope, std::weak_ptr<DeviceCubit> cubit) {
  deviceCubitScopes()[scope] = std::move(cubit);
  // The key is a bare address, so the entry has to go with its widget; otherwise a new widget
  // created at the same address would find a foreign state holder.
  QObject::connect(scope, &QObject::destroyed, [scope] { deviceCubitScopes().erase(scope); });
}

// Searches from the widget itself upwards and takes the nearest scope. If the state holder of that
// scope is already gone, the answer is null and outer scopes are not tried, so callers have to
// check the result.
std::shared_ptr<DeviceCubit> deviceCubitOf(const QWidget* widget) {
  for (; widget; widget = widget->parentWidget()) {
    auto found = deviceCubitScopes().find(widget);
    if (found != deviceCubitScopes().end()) return found->second.lock();
  }
  return nullptr;
}

DeviceParametersButton::DeviceParametersButton(const DeviceViewLook& look, QWidget* parent) : QWidget(parent) {
  setObjectName("deviceParametersButtonBox");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The state holder is looked up at the press and not here, because the button is built without a
  // parent and has no scope above it until the tile is assembled and placed.
  QPointer<DeviceParametersButton> self(this);
  button_ = new SecondaryButton(look.theme, deviceButtonOptions(
                                                [self] {
                                                  if (!self) return;
                                                  // The press does nothing when no scope is found,
                                                  // when its state holder has gone, or when it has
                                                  // been closed.
                                                  if (auto cubit = deviceCubitOf(self); cubit && !cubit->isClosed())
                                                    cubit->onShowDeviceParametersModal();
                                                },
                                                qtext(look.texts->deviceViewDeviceParameters())));
  button_->setObjectName("deviceParametersButton");
  layout->addWidget(button_);
}

// The state must hold a profile model, since it is dereferenced without a check. Widgets are first
// built without a place and then arranged at the end in one of two layouts, wide or narrow.
DeviceDataWidget::DeviceDataWidget(const DeviceViewLook& look, const DeviceState& state, Callbacks callbacks, QWidget* parent)
    : QWidget(parent) {
  setObjectName("deviceDataWidget");
  const auto& model = state.heldProfileUiModel->dataWidgetUiModel;
  // The width is taken from the window around the parent, because this widget has not been laid
  // out yet. The choice is made once, so a change across the desktop boundary needs a newly built
  // tile.
  const bool desktop = screenTypeOf(windowWidthOf(parent ? parent : this)) >= ScreenType::desktop;
  const auto& kpiModels = model.kpiParameters;
  // With ten key figures this gives 10 when all are asked for and 6 otherwise; with four it gives
  // 4 either way.
  const size_t shown = state.showAllKpis ? kpiModels.size() : std::min<size_t>(6, kpiModels.size());

  auto* kpis = new QWidget;
  auto* grid = new QGridLayout(kpis);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(16);
  // With all shown, a line sets the first six apart: under the fifth and sixth tiles, or after the
  // sixth row of the narrow list.
  const bool separated = state.showAllKpis && kpiModels.size() > 6;
  for (size_t i = 0; i < shown; ++i) {
    const auto f = figure(look, kpiModels[i], state.unitSettings);
    // The figures and their text widgets are stored in the same order, one of each per tile;
    // fadeFrom pairs them by index.
    kpis_.push_back(f);
    auto* tile = new QWidget;
    tile->setObjectName("kpiTile");
    tile->setMinimumHeight(desktop ? 130 : 60);
    auto* t = column(tile, 4, {8, 8, 8, 8});
    t->addWidget(new StyledText(f[0], look.theme.textTheme.bodyMedium.withColor(kGrey), 2));
    auto* value = new StyledText(f[1] + (f[2].isEmpty() ? "" : " " + f[2]), look.theme.textTheme.titleLarge, 1);
    value->setObjectName("kpiValue");
    t->addWidget(value);
    valueTexts_.push_back(value);
    t->addStretch();
    if (desktop) {
      // In two columns the tiles with index 4 and 5 form the third row. Each carries its own piece
      // of the line below the stretch, so the grid needs no extra row here.
      if (separated && (i == 4 || i == 5)) t->addWidget(kpiSeparator());
      grid->addWidget(tile, static_cast<int>(i / 2), static_cast<int>(i % 2));
    } else {
      // In the single column the line occupies row 6, so later tiles move down by one: index 5
      // stays in row 5 and index 6 goes to row 7.
      const int row = static_cast<int>(i) + (separated && i >= 6 ? 1 : 0);
      grid->addWidget(tile, row, 0);
      if (separated && i == 5) grid->addWidget(kpiSeparator(), 6, 0);
    }
  }

  // Picture and health status.
  auto* picture = new QWidget;
  auto* pictureColumn = column(picture, 12);
  // In the wide layout the picture fills its half; in the narrow one it keeps its natural size as
  // far as there is room.
  pictureColumn->addWidget(new DeviceImage(model.deviceImage, desktop));

  Glyph glyph = kSuccessGlyph;
  QColor color = kSuccess;
  healthText_ = qtext(look.texts->deviceHealthStatusViewTitle());
  // A device without power outranks the individual health values: its text and the warning sign
  // are shown without looking at them.
  if (!model.isDevicePowered) {
    healthText_ = qtext(look.texts->deviceHealthStatusUnpoweredDevice());
    glyph = kWarningGlyph;
    color = kWarning;
  } else if (state.heldProfileUiModel->healthWidgetUiModel) {
    bool error = false, warning = false, unknown = false, ok = false;
    // The status is optional, and an empty one matches none of the four comparisons, so it counts
    // neither as good nor as bad.
    for (const auto& p : state.heldProfileUiModel->healthWidgetUiModel->section.parameters) {
      error = error || p.healthStatus == ParameterHealthState::error;
      warning = warning || p.healthStatus == ParameterHealthState::warning;
      unknown = unknown || p.healthStatus == ParameterHealthState::unknown;
      ok = ok || p.healthStatus == ParameterHealthState::ok;
    }
    // The worst status wins. Error with warning gives red, unknown with ok gives grey, and ok
    // together with an empty status stays green because at least one value is known to be good.
    if (error || warning) {
      glyph = kWarningGlyph;
      color = error ? kError : kWarning;
    } else if (unknown || !ok) {
      // Health is claimed from a known value only: unknown or no value is no "OK".
      glyph = kNeutralGlyph;
      color = kGrey;
    }
  }
  auto* health = new ListItem(look.theme, [&] {
    ListItemOptions o;
    o.leading = nullptr;
    o.title = healthText_;
    o.titleStyle = look.theme.textTheme.bodyLarge.withColor(kGrey);
    o.trailingIcon = new HalvexIcon(glyph, 36, color);
    o.onTap = callbacks.onHealthStatusTapped;
    return o;
  }());
  health->setObjectName("deviceHealthStatus");
  pictureColumn->addWidget(health);
  // A device read through an external profile says so: what it shows comes from a file put into the
  // external profiles folder, not from the delivered profiles.
  if (const auto& profile = state.currentDeviceConfiguration.deviceProfile();
      profile && profile->deviceProfileOrigin() == DeviceProfileOrigin::externalStorage) {
    auto* external = new ListItem(look.theme, [&] {
      ListItemOptions o;
      o.title = qtext(profile->name());
      o.titleStyle = look.theme.textTheme.bodyLarge.withColor(kGrey);
      o.trailingText = qtext(look.texts->external());
      return o;
    }());
    external->setObjectName("externalProfileMark");
    pictureColumn->addWidget(external);
  }

  // Created without a parent on purpose of order: the place it goes to depends on the layout and
  // on the number of figures, both handled further down.
  auto* parametersButton = new DeviceParametersButton(look);
  QWidget* showMore = nullptr;
  // With six figures or fewer there is nothing to unfold and the pointer stays null; the layout
  // code tests for this before adding the button.
  if (kpiModels.size() > 6) {
    const bool all = state.showAllKpis;
    auto onChanged = callbacks.onShowAllKpisChanged;
    // The tile does not unfold itself. It passes on the opposite of the setting it was built with,
    // and the number of figures follows from the state given to the next tile.
    showMore = new HalvexTextButton(look.theme, deviceButtonOptions([onChanged, all] {
                                                   if (onChanged) onChanged(!all);
                                                 },
                                                 qtext(all ? look.texts->showLess() : look.texts->showMore()),
                                                 all ? HalvexIcons::upArrow : HalvexIcons::downArrow));
    showMore->setObjectName("showMoreButton");
  }
  QWidget* power = nullptr;
  if (!model.isDevicePowered) {
    power = new QWidget;
    power->setObjectName("devicePowerStatus");
    auto* row = new QHBoxLayout(power);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new HalvexIcon(kWarningGlyph, 36, kWarning));
    row->addWidget(new StyledText(qtext(look.texts->deviceReadPowerless()), look.theme.textTheme.bodyLarge, 2), 1);
  }

  auto* content = new QWidget;
  auto* outer = column(content, 16, {16, 16, 16, 16});
  if (desktop) {
    auto* halves = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(kpis);
    // With more than six figures the parameters button shares a line with the unfold button under
    // the left half; with fewer it stands alone below both halves.
    if (kpiModels.size() > 6) {
      auto* buttons = new QHBoxLayout;
      buttons->addWidget(parametersButton);
      buttons->addStretch();
      buttons->addWidget(showMore);
      left->addLayout(buttons);
    }
    left->addStretch();
    halves->addLayout(left, 1);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setStyleSheet("color: #E0E0E0");
    halves->addWidget(line);
    auto* right = new QVBoxLayout;
    // Beside all of more than six key figures the picture stands in the middle, else at the top.
    const bool centred = state.showAllKpis && kpiModels.size() > 6;
    // A stretch above and below centres the picture, while the lower one alone holds it at the
    // top.
    if (centred) right->addStretch();
    right->addWidget(picture);
    right->addStretch();
    halves->addLayout(right, 1);
    outer->addLayout(halves);
    if (kpiModels.size() <= 6) outer->addWidget(parametersButton, 0, Qt::AlignLeft);
    if (power) outer->addWidget(power);
  } else {
    // In the narrow layout the picture comes before the figures, and the parameters button closes
    // the tile.
    outer->addWidget(picture);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet("color: #E0E0E0");
    outer->addWidget(line);
    outer->addWidget(kpis);
    if (showMore) outer->addWidget(showMore, 0, Qt::AlignRight);
    if (power) outer->addWidget(power);
    outer->addWidget(parametersButton);
  }
  auto* layout = column(this);
  layout->addWidget(labeled(look, qtext(look.texts->data()), content,
                            new LiveValueIndicator(look, state.isLive, state.isLiveIndicatorFlashing)));
}

// Call this on the new tile, once it is in place, with the figures of the tile it replaces.
void DeviceDataWidget::fadeFrom(const std::vector<std::array<QString, 3>>& previous) {
  fadeChangedFigures(kpis_, previous, valueTexts_, Qt::AlignLeft | Qt::AlignVCenter);
}

// ---- Health and energy ----

DeviceHealthWidget::DeviceHealthWidget(const DeviceViewLook& look, const DeviceState& state, QWidget* parent)
    : QWidget(parent) {
  // Build this tile for a state that has a health section, as both the profile model and its
  // health part are dereferenced unchecked.
  setObjectName("deviceHealthWidget");
  auto* content = new QWidget;
  auto* rows = column(content, 16, {16, 16, 16, 16});
  for (const auto& model : state.heldProfileUiModel->healthWidgetUiModel->section.parameters) {
    // A missing status is treated like an explicit missing value and ends up in the default
    // branch: grey sign and a dash.
    const auto health = model.healthStatus.value_or(ParameterHealthState::noValue);
    Glyph glyph = kNeutralGlyph;
    QColor color = kGrey;
    QString trailing;
    switch (health) {
      case ParameterHealthState::ok: glyph = kSuccessGlyph; color = kSuccess; trailing = qtext(look.texts->normal()).toUpper(); break;
      case ParameterHealthState::warning: glyph = kWarningGlyph; color = kWarning; trailing = qtext(look.texts->warning()).toUpper(); break;
      case ParameterHealthState::error: glyph = kWarningGlyph; color = kError; trailing = qtext(look.texts->error()).toUpper(); break;
      case ParameterHealthState::unknown: trailing = qtext(look.texts->unknown()); break;
      default: trailing = "-"; break;
    }
    QWidget* trailingWidget = nullptr;
    // A button appears where there is something to explain, which takes both a warning or error
    // and a description from the profile. A warning without a description shows its status word
    // instead.
    const bool described = (health == ParameterHealthState::warning || health == ParameterHealthState::error) &&
                           model.parameterDescription;
    if (described) {
      trailing = qtext(look.texts->deviceHealthViewButtonText());
      // Copied because the button is pressed long after the constructor's state may have gone.
      const auto description = *model.parameterDescription;
      // The dialog's title is the parameter's value. A value whose text form is "null" gives an
      // empty title, a translated value is shown in the current language, and other values are
      // shown in their text form.
      const QString title = qtext(textForm(model.value) == "null" ? "" : look.text(std::holds_alternative<TranslatedString>(model.value)
                                                                                  ? std::get<TranslatedString>(model.value)
                                                                                  : TranslatedString::simple(textForm(model.value))));
      const bool isError = health == ParameterHealthState::error;
      // Title and status identify the row the explanation belongs to. It has to be built exactly
      // like the entry in rowStates_, since keepExplanation compares the two.
      const std::pair<QString, int> key{qtext(look.text(model.displayTitle)), static_cast<int>(health)};
      trailingWidget = new PrimaryButton(look.theme, deviceButtonOptions([this, look, description, title, isError, key] {
                                                        // One explanation is open at a time per tile, so an
                                                        // earlier one is closed before its pointer is
                                                        // overwritten.
                                                        if (explanation_.popup) explanation_.popup->remove();
                                                        explanation_ = {HalvexPopup::of(this, look.theme), key};
                                                        auto& popup = explanation_.popup;
                                                        std::weak_ptr<HalvexPopup> weak = popup;
                                                        // The profile's description is HTML.
                                                        auto* body = new QLabel("<b>" + qtext(look.text(description.title)) +
                                                                                ":</b><br/>" + qtext(look.text(description.text)));
                                                        body->setObjectName("healthExplanation");
                                                        body->setTextFormat(Qt::RichText);
                                                        body->setWordWrap(true);
                                                        HalvexDialogOptions options;
                                                        options.icon = new HalvexIcon(kWarningGlyph, 36, isError ? kError : kWarning);
                                                        options.onCloseButtonPressed = [weak] {
                                                          if (auto p = weak.lock()) p->remove();
                                                        };
                                                        auto* dialog = isError ? HalvexDialog::error(look.theme, title, body, options)
                                                                               : HalvexDialog::warning(look.theme, title, body, options);
                                                        // Escape closes it like its close control.
                                                        popup->show(new DismissOnKeyboardPressListener(dialog, [weak] {
                                                          if (auto p = weak.lock()) p->remove();
                                                        }));
                                                      },
                                                      trailing));
      trailingWidget->setObjectName("healthViewButton");
    } else {
      trailingWidget = new StyledText(trailing, look.theme.textTheme.titleSmall, 1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // For a row with a button this is the button's label, not the status word.
    trailing_.push_back(trailing);
    auto* row = valueRow(look, new HalvexIcon(glyph, 36, color), qtext(look.text(model.displayTitle)), trailingWidget);
    row->setObjectName("healthRow");
    // States and row widgets are appended together, so the same index means the same row in both
    // lists.
    rowStates_.push_back({qtext(look.text(model.displayTitle)), static_cast<int>(health)});
    rowWidgets_.push_back(row);
    rows->addWidget(row);
  }
  auto* layout = column(this);
  layout->addWidget(labeled(look, qtext(look.texts->deviceHealthViewTitle()), content,
                            new LiveValueIndicator(look, state.isLive, state.isLiveIndicatorFlashing)));
}

// Draws the rows as they look now. It must be called on the old tile before it is destroyed, and
// the result goes to the new tile's fadeFrom.
std::vector<QPixmap> DeviceHealthWidget::rowPictures() const {
  std::vector<QPixmap> pictures;
  for (auto* row : rowWidgets_) pictures.push_back(row->grab());
  return pictures;
}

// Rows are compared by position: a row fades when its title is the same but its status differs,
// for instance from ok to warning. Pictures are used because a row consists of several widgets,
// unlike a figure, which can be rebuilt from its text.
void DeviceHealthWidget::fadeFrom(const RowStates& previous, const std::vector<QPixmap>& pictures) {
  for (size_t i = 0; i < rowStates_.size() && i < previous.size(); ++i) {
    if (rowStates_[i].first != previous[i].first || rowStates_[i].second == previous[i].second) continue;
    // The old row, as it was drawn, fades out over the new one.
    QLabel* old = nullptr;
    if (i < pictures.size() && !pictures[i].isNull()) {
      old = new QLabel;
      old->setPixmap(pictures[i]);
    }
    // The picture label passes into the care of crossFade; without a picture the new row fades in
    // by itself.
    crossFade(rowWidgets_[i], old);
  }
}

// Closes an explanation still held here. One handed over through takeExplanation is no longer held
// and survives the tile.
DeviceHealthWidget::~DeviceHealthWidget() {
  if (explanation_.popup) explanation_.popup->remove();
}

// Leaves an empty explanation behind, so the old tile's destructor does not close the popup. Take
// it before destroying the old tile, then give it to the new one with keepExplanation.
DeviceHealthWidget::Explanation DeviceHealthWidget::takeExplanation() { return std::exchange(explanation_, {}); }

void DeviceHealthWidget::keepExplanation(Explanation explanation) {
  if (!explanation.popup) return;
  // The popup pointer stays set after the user closes the dialog, so a closed one is recognised
  // here and dropped.
  if (!explanation.popup->isShown()) return;
  // The explanation stays open as long as a row with the same title and status exists, at whatever
  // position. If that row went from warning to error, the dialog no longer describes it and is
  // closed.
  if (std::find(rowStates_.begin(), rowStates_.end(), explanation.row) == rowStates_.end()) {
    explanation.popup->remove();
    return;
  }
  if (explanation_.popup) explanation_.popup->remove();
  explanation_ = std::move(explanation);
}

// As with the health tile, the state must have this section: the profile model and its energy part
// are dereferenced unchecked.
DeviceEnergyWidget::DeviceEnergyWidget(const DeviceViewLook& look, const DeviceState& state, QWidget* parent)
    : QWidget(parent) {
  setObjectName("deviceEnergyWidget");
  auto* content = new QWidget;
  auto* rows = column(content, 16, {16, 16, 16, 16});
  for (const auto& model : state.heldProfileUiModel->energyWidgetUiModel->parameters) {
    const auto f = figure(look, model, state.unitSettings);
    // Figures and value texts grow in step here too, since fadeFrom pairs them by index.
    rows_.push_back(f);
    auto* value = valueText(look, f[1], f[2]);
    valueTexts_.push_back(value);
    rows->addWidget(valueRow(look, nullptr, f[0], value));
  }
  auto* layout = column(this);
  layout->addWidget(labeled(look, qtext(look.texts->energy()), content,
                            new LiveValueIndicator(look, state.isLive, state.isLiveIndicatorFlashing)));
}

void DeviceEnergyWidget::fadeFrom(const std::vector<std::array<QString, 3>>& previous) {
  // The alignment matches that of valueText, so the old number lies right over the new one and
  // does not jump sideways.
  fadeChangedFigures(rows_, previous, valueTexts_, Qt::AlignRight | Qt::AlignVCenter);
}

RawDataView::RawDataView(const DeviceViewLook& look, const RawDataUiModel& model, const ChangeSet& changes, QWidget* parent)
    : QWidget(parent), look_(look), model_(model), changes_(changes) {
  setObjectName("rawDataView");
  setMaximumWidth(450);
  auto* layout = column(this, 24, {0, 8, 0, 8});
  auto* profile = new ListItem(look.theme, [&] {
    ListItemOptions o;
    o.title = qtext(look.texts->profileName());
    o.trailingText = qtext(model.uiProfileName);
    o.position = ListItemPosition::standalone;
    return o;
  }());
  profile->setObjectName("rawDataProfileName");
  layout->addWidget(profile);
  layout->addWidget(new HalvexSearchBar(look.theme, [&] {
    SearchBarOptions o;
    o.hintText = qtext(look.texts->search());
    // Each change of the search text rebuilds the rows from the stored model and changes, which is
    // why the view keeps both.
    o.onChanged = [this](const QString& text) {
                                                                       showRows(text.toStdString());
                                                                     };
    return o;
  }()));
  auto* rowsHost = new QWidget;
  rows_ = column(rowsHost);
  layout->addWidget(labeled(look, qtext(look.texts->data()), rowsHost, nullptr));
  layout->addStretch();
  // Fills the list for the first time. It has to come after rows_ is set, and it works as long as
  // shownSearch_ does not already equal the empty text, because showRows returns early for a
  // repeated search.
  showRows("");
}

// Rebuilds the whole list for a search text; the names kept in shownNames_ follow the order of the
// rows.
void RawDataView::showRows(const std::string& searchText) {
  if (shownSearch_ == searchText) return;
  shownSearch_ = searchText;
  clearLayout(rows_);
  shownNames_.clear();
  for (const auto& row : filterRawData(model_, searchText).parameters) {
    QString value = qtext(textForm(row.value));
    bool changed = false;
    // An edited value replaces the one from the model and marks the row by colour and object name.
    // Properties are matched by name alone, and if several changes carried the same name the last
    // one would be shown.
    for (const auto& [property, edited] : changes_)
      if (property.name == row.displayParameter.name) {
        value = qtext(rawValueText(edited));
        changed = true;
      }
    auto* item = new ListItem(look_.theme,
                              [&] {
    ListItemOptions o;
    o.title = qtext(row.displayParameter.name);
    o.trailingText = value;
    o.trailingTextStyle = changed ? look_.theme.textTheme.bodyLarge.withColor(
                                                                                 look_.theme.colorScheme.primary)
                                                                           : look_.theme.textTheme.bodyLarge;
    return o;
  }());
    item->setObjectName(changed ? "rawDataRowChanged" : "rawDataRow");
    shownNames_.push_back(qtext(row.displayParameter.name));
    rows_->addWidget(item);
  }
}

// ---- Overview grid ----

int deviceGridColumns(ScreenType type) {
  // Screen types not named here, desktop among them, get three columns.
  switch (type) {
    case ScreenType::mobile:
    case ScreenType::tablet: return 1;
    case ScreenType::tabletLandscape: return 2;
    default: return 3;
  }
}

// Gives the order of the four tiles and names all of them, whether or not the device has something
// to show in each.
std::vector<DeviceTile> deviceTileOrder(ScreenType type, size_t featureButtons) {
  using T = DeviceTile;
  if (type == ScreenType::mobile || type == ScreenType::tablet) return {T::data, T::energy, T::features, T::health};
  if (type == ScreenType::tabletLandscape) {
    // In two columns the number of feature buttons decides. With 11 or more the features come
    // second and energy third; with 5 to 10, say 7, health moves up to third and energy goes last;
    // with 4 or fewer energy comes second and the features third. The larger limit must be tested
    // first, as 11 also satisfies the smaller one.
    if (featureButtons >= 11) return {T::data, T::features, T::energy, T::health};
    if (featureButtons >= 5) return {T::data, T::features, T::health, T::energy};
    return {T::data, T::energy, T::features, T::health};
  }
  return {T::data, T::features, T::energy, T::health};
}

}  // namespace halvex::ui
