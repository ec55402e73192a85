/*
 * Looks up the plug-in's registration export and calls it with the registrar the engine gives for
 * "HostlinkPlugin".
 */
#include "hostlink/plugin_registration.h"

#include "hostlink/plugin_library.h"

namespace halvex::hostlink {

void registerHostlinkPlugin(engine::Engine& engine) {
  using Register = void (*)(void*);
  auto registerPlugin = pluginNativeApi().function<Register>("HostlinkPluginRegisterWithRegistrar");
  registerPlugin(engine.registrarForPlugin("HostlinkPlugin"));
}

}  // namespace halvex::hostlink
