#include "application/startup/app_entry.h"

#include <cstdio>
#include <cstdlib>

#include "application/app_shell/app_shell.h"
#include "application/startup/app_startup.h"
#include "ble_plugin/ble_plugin.h"
#include "device_communication/connectivity/ble/simulated_ble_gateway_manager.h"
#include "engine/engine.h"
#include "hostlink/plugin_registration.h"
#include "infrastructure/host_lifecycle/dbus_lifecycle_event_source.h"
#include "shared/async/tasks.h"
#include "shared/async/uncaught.h"
#include "shared/native/native_library.h"
#include "shared/platform/engine_host.h"
#include "ui/app_shell/qt_app_shell.h"
#include "ui/window/widget_engine_view.h"

namespace halvex::app {

namespace {

// The demo set-up (scripts/run) puts a simulated NFC reader on the reader channel: a library
// beside this one, opened only when HALVEX_SIMULATED_NFC_READER is set.
void startSimulatedNfcReader(engine::Engine& engine) {
  if (std::getenv("HALVEX_SIMULATED_NFC_READER") == nullptr) return;
  try {
    static PluginLibrary library("libnfc_demo_reader.so");
    auto start = library.function<int (*)(engine::Engine*)>("HalvexStartSimulatedNfcReader");
    if (start(&engine) != 0) std::fprintf(stderr, "Simulated NFC reader not started: no demo profile\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Simulated NFC reader not started: %s\n", e.what());
  }
}

// The demo set-up (scripts/run) puts a simulated BLE central in place of the missing platform
// service when HALVEX_SIMULATED_BLE_SCANNER is set: the platform then reports Bluetooth as on, and
// the converter link of the service tables reaches the demo's converters through it.
startup::ServiceTables serviceTables() {
  auto tables = startup::ServiceTables::defaults();
  if (std::getenv("HALVEX_SIMULATED_BLE_SCANNER") == nullptr) return tables;
  auto central = std::make_shared<ble_plugin::SimulatedBleCentral>();
  ble::advertiseDemoConverters(*central);
  ble_plugin::BleCentral::setShared(central);
  return tables;
}

}  // namespace

int startApplication(int, char**) {
  // The command line is not used. Engine, window, shell and start-up live as long as the process.
  auto shell = std::make_shared<ui::QtAppShell>();
  shell->ensureInitialized();
  static auto* engine = new engine::Engine();
  static auto* view = new ui::WidgetEngineView(*engine, *shell->window());
  (void)view;
  EngineHost::attach(engine);
  try {
    hostlink::registerHostlinkPlugin(*engine);
  } catch (const std::exception& e) {
    // The window channel stays unanswered; start-up reports that when it sets the title.
    std::fprintf(stderr, "Platform plug-in not registered: %s\n", e.what());
  }
  // The desktop's power, session and screen-saver events, for the application's lifecycle.
  static auto* lifecycleEvents = new host_lifecycle::DesktopLifecycleEvents(engine->hostMessenger());
  (void)lifecycleEvents;
  startSimulatedNfcReader(*engine);
  startup::setAppShell(shell);
  static auto* appStartup = new startup::AppStartup(serviceTables());
  fireAndForget(appStartup->main());
  return 0;
}

}  // namespace halvex::app
