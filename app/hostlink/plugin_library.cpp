/*
 * Holds the one plug-in library object and the remembered result of handing it the runtime's
 * table. GlobalInitializer calls initializeApi() at the first read and then answers from a static
 * optional.
 */
#include "hostlink/plugin_library.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "shared/async/native_ports.h"

namespace halvex::hostlink {

PluginLibrary& pluginNativeApi() {
  static PluginLibrary library(kPluginFileName);
  return library;
}

bool isTestingContext() {
  const char* value = std::getenv(kTestEnvironmentVariable);
  if (value == nullptr) return false;
  const std::string text(value);
  if (text == "true") return true;
  if (text == "false") return false;
  throw std::invalid_argument("Invalid boolean: \"" + text + "\"");
}

bool initializeApi() {
  // Returns before pluginNativeApi() is called, so a testing context needs no library for this
  // step.
  if (isTestingContext()) return true;
  using InitRuntimeApi = intptr_t (*)(const HalvexRuntimeApi*);
  auto init = pluginNativeApi().function<InitRuntimeApi>("InitRuntimeApiDL");
  return init(NativePorts::runtimeApi()) == 0;
}

namespace {
std::optional<bool>& nativeApiState() {
  static std::optional<bool> state;
  return state;
}
}  // namespace

bool GlobalInitializer::nativeApi() {
  auto& state = nativeApiState();
  // A false answer is kept like a true one; only an exception leaves the optional empty.
  if (!state) state = initializeApi();
  return *state;
}

void GlobalInitializer::resetForTesting() { nativeApiState().reset(); }
void GlobalInitializer::setForTesting(bool value) { nativeApiState() = value; }

}  // namespace halvex::hostlink
