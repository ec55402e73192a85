#pragma once
// Stand-ins of the platform and storage for the NFC and BLE screens, and offscreen page hosting.
#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "support/event_loop.h"
#include "support/manual_communication_state.h"
#include "ui/ble/discover_ble_gateway_cubit.h"
#include "ui/nfc/connect_controls.h"
#include "ui_gallery/nfc_ble_stand_ins.h"

namespace halvex::ui::test {

inline std::shared_ptr<const l10n::AppLocalizations> english() {
  static auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return texts;
}

inline ui_library::Theme theme() { return ui_library::Theme::light(); }

// A window of the given size holding the page, shown offscreen and laid out.
class Host {
public:
  Host(QWidget* page, int width, int height) : window_(std::make_unique<QWidget>()) {
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    window_->setAttribute(Qt::WA_DontShowOnScreen);
    window_->resize(width, height);
    window_->show();
    settle();
  }
  void resize(int width, int height) {
    window_->resize(width, height);
    settle();
  }
  // Lets layouts run and removed overlays go.
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  QWidget* window() const { return window_.get(); }

private:
  std::unique_ptr<QWidget> window_;
};

// Taps a converter's card. Connecting reads the converter's status over the radio, its answers
// coming through the event loop: this waits until the connection has gone one way or the other.
template <typename Card, typename Cubit>
void tapAndWait(Card* card, Cubit& cubit) {
  auto held = cubit.shared_from_this();
  card->tap();
  halvex::test::processEventsUntil([held] { return held->state().gatewayStatus != GatewayStatus::connecting; });
  Host::settle();
}

using FakeOsApi = stand_ins::PlatformOs;
using FakePermissions = stand_ins::Permissions;
using MemoryGatewaySettings = stand_ins::GatewaySettings;
using halvex::test::ManualCommunicationState;

// Controls that a platform with NFC would show: an NFC button and contact support that count
// their presses, and no Bluetooth button (hidden on this platform family).
struct StandInControls {
  int nfcPresses = 0;
  int supportPresses = 0;
  ConnectControls controls() {
    ConnectControls c;
    c.nfcButton = [this](const ui_library::Theme& theme, bool isPrimary, std::function<void()> onReady) -> QWidget* {
      ui_library::ButtonOptions options;
      options.text = QStringLiteral("NFC");
      options.onPressed = [this, onReady] {
        ++nfcPresses;
        if (onReady) onReady();
      };
      if (isPrimary) return new ui_library::PrimaryButton(theme, options);
      return new ui_library::SecondaryButton(theme, options);
    };
    c.contactSupportButton = [this](const ui_library::Theme& theme) -> QWidget* {
      ui_library::ButtonOptions options;
      options.text = QStringLiteral("Contact Support");
      options.onPressed = [this] { ++supportPresses; };
      return new ui_library::SecondaryButton(theme, options);
    };
    return c;
  }
};

}  // namespace halvex::ui::test
