/*
 * Answers questions about the system (Bluetooth, NFC, locale) and registers the services that do
 * so. NFC runs in two halves that meet in the shared State: the constructor starts a coroutine
 * that fills the cached availability, from the device name or from the reader's stream, and
 * observers poll that cache with timers. Callbacks hold the State weakly, so an answer that
 * arrives after the OsApiImpl is gone is dropped.
 */
#include "infrastructure/platform/os_api_impl.h"

#include <QTimer>

#include "ble_plugin/ble_plugin.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "shared/async/tasks.h"
#include "shared/platform/engine_host.h"
#include "hostlink/user_locale_settings.h"

namespace halvex {

// The value indexes the table directly, so the names must keep the enum's order and number; a
// value past the end would read outside the array.
std::string toString(BleStatus value) {
  static const char* names[] = {"unknown", "unsupported", "unauthorized", "poweredOff", "locationServicesDisabled", "ready"};
  return std::string("BleStatus.") + names[static_cast<int>(value)];
}
std::string toString(NfcAvailability value) {
  static const char* names[] = {"notSupported", "disabled", "available"};
  return std::string("NfcAvailability.") + names[static_cast<int>(value)];
}
std::string toString(PermissionStatus value) {
  static const char* names[] = {"granted", "denied", "permanentlyDenied"};
  return std::string("PermissionStatus.") + names[static_cast<int>(value)];
}
std::string toString(SupportedOs value) {
  static const char* names[] = {"windows", "android", "ios"};
  return std::string("SupportedOs.") + names[static_cast<int>(value)];
}

namespace {

// A stream that gives `values` to each listener as it listens, then ends.
template <typename T>
Stream<T> just(std::vector<T> values) {
  return Stream<T>([values](StreamObserver<T> observer) {
    for (const auto& v : values)
      if (observer.onData) observer.onData(v);
    // By now the listener has had everything, so the Subscription returned next has nothing to
    // cancel.
    if (observer.onDone) observer.onDone();
    return Subscription();
  });
}

// Works through callbacks and a weak token instead of a pointer to the OsApiImpl, because the
// coroutine may outlive the object while it waits for the infos.
QCoro::Task<void> watchAvailability(std::shared_ptr<PlatformInformationProvider> platformInformation,
                                    NfcReaderAvailability readerAvailability, std::weak_ptr<void> stateToken,
                                    std::function<void(NfcAvailability)> store, std::function<void(Subscription)> keep) {
  auto infos = co_await platformInformation->infos();
  if (stateToken.expired()) co_return;
  // rfind at position 0 is a starts-with test: "iPhone9,3" matches, "x iPhone9,3" does not. Such a
  // device is settled without asking the reader.
  if (infos[PlatformAttribute::device].rfind("iPhone9,", 0) == 0) {
    store(NfcAvailability::notSupported);
    co_return;
  }
  keep(readerAvailability().listen([store](const int& position) {
    // Whatever is neither 0 nor 1 counts as available, a negative position too, so an injected
    // reader stream has to keep to 0 and above.
    store(position == 0 ? NfcAvailability::notSupported
                        : position == 1 ? NfcAvailability::disabled : NfcAvailability::available);
  }));
}

}  // namespace

Stream<int> desktopNfcReaderAvailability() {
  // The reader channel says what it is; without a reader behind it (the desktop) nobody answers,
  // which counts as not supported.
  return Stream<int>([](StreamObserver<int> observer) {
    // Shared by the reply and the subscription: it lets one value and the end through, and a reply
    // that comes after cancelling finds it false and is dropped.
    auto open = std::make_shared<bool>(true);
    auto finish = [observer, open](int position) {
      if (!*open) return;
      *open = false;
      if (observer.onData) observer.onData(position);
      if (observer.onDone) observer.onDone();
    };
    // Checked before the channel is made, since that needs the messenger of an attached engine.
    if (!EngineHost::isAttached()) {
      finish(0);
      return Subscription();
    }
    engine::MethodChannel channel(EngineHost::engine().appMessenger(), kNfcReaderChannel);
    channel.invokeMethod("availability", {}, [finish](engine::MethodResult result) {
      const bool answered = result.kind == engine::MethodResult::Kind::success && result.value.isInteger();
      const auto position = answered ? result.value.longValue() : 0;
      // The range is checked before the narrowing cast: 2 stays 2, while 3 or -1 becomes 0, as
      // does a result that is no successful integer.
      finish(position >= 0 && position <= 2 ? static_cast<int>(position) : 0);
    });
    return Subscription([open] { *open = false; });
  });
}

OsApiImpl::OsApiImpl(std::shared_ptr<PlatformInformationProvider> platformInformation,
                     NfcReaderAvailability readerAvailability, std::function<std::string()> localeName)
    : localeName_(std::move(localeName)) {
  if (!readerAvailability) readerAvailability = &desktopNfcReaderAvailability;
  // Weak because the reader's listener holds these callbacks while its subscription sits in the
  // State; a strong pointer could make the State keep itself alive.
  std::weak_ptr<State> weak = state_;
  // Not awaited: until the coroutine stores a value, cachedNfcAvailability() is empty and
  // observers hear nothing.
  fireAndForget(watchAvailability(
      std::move(platformInformation), std::move(readerAvailability), state_,
      [weak](NfcAvailability value) {
        if (auto s = weak.lock()) s->availability = value;
      },
      [weak](Subscription subscription) {
        if (auto s = weak.lock()) s->readerSubscription = std::move(subscription);
      }));
}

bool OsApiImpl::hasBleCentral() const { return ble_plugin::BleCentral::shared()->supported(); }

// Without a central service Bluetooth is unsupported; a simulated central is always switched on.
Stream<BleStatus> OsApiImpl::observeBleStatus() {
  return just<BleStatus>({hasBleCentral() ? BleStatus::ready : BleStatus::unsupported});
}

// Each listener gets a timer of its own, which repeats the cached value at every tick, changed or
// not, and sends no end. The listening thread needs a running Qt event loop, or no tick arrives.
Stream<NfcAvailability> OsApiImpl::observeNfcAvailability() {
  std::weak_ptr<State> weak = state_;
  return Stream<NfcAvailability>([weak](StreamObserver<NfcAvailability> observer) {
    auto* timer = new QTimer();
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, [weak, observer] {
      auto s = weak.lock();
      if (s && s->availability && observer.onData) observer.onData(*s->availability);
    });
    timer->start();
    // The timer has no parent and is freed through the Subscription; the QPointer turns null once
    // it is deleted, so a second cancel does nothing.
    QPointer<QTimer> guard(timer);
    return Subscription([guard] {
      if (!guard) return;
      guard->stop();  // at once: a deferred delete would still let a tick through
      guard->deleteLater();
    });
  });
}

std::string OsApiImpl::localeName() {
  if (localeName_) return localeName_();
  return hostlink::UserLocaleSettings().localeName();
}

void addOsApi(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<OsApi>([](ioc::ServiceProvider& locator) {
    // Reader and locale arguments stay empty, which selects desktopNfcReaderAvailability() and the
    // user's locale settings.
    return std::make_shared<OsApiImpl>(locator.get<PlatformInformationProvider>());
  });
}

void addOsIdentifierService(ioc::ServiceCollection& services) {
  services.addSingletonFactory<OsIdentifierService>([] { return std::make_shared<OsIdentifierServiceImpl>(); });
}

}  // namespace halvex
