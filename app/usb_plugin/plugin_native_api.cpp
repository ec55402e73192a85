#include "usb_plugin/plugin_native_api.h"

#include <dlfcn.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>

#include "portwire_native/runtime_api.h"

namespace halvex::usb_plugin {
namespace {

constexpr const char* kLibraryFileName = "libportwire_native.so";

std::string applicationFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&applicationFolder), &info) == 0 || info.dli_fname == nullptr) return ".";
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::mutex gPortsMutex;
int64_t gNextPort = 1;
std::map<int64_t, SendPort>& ports() {
  static std::map<int64_t, SendPort> map;
  return map;
}

bool postUint64List(int64_t nativePort, const uint64_t* values, uint32_t count, void* peer,
                    void (*finalizer)(void* peer)) {
  SendPort port;
  {
    std::lock_guard lock(gPortsMutex);
    auto it = ports().find(nativePort);
    if (it == ports().end()) return false;
    port = it->second;
  }
  // The record is freed when the last copy of the message is dropped; a failed post leaves it to
  // the caller, so our own reference is disarmed first.
  auto armed = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<void> holder(peer, [armed, finalizer](void* p) {
    if (armed->load()) finalizer(p);
  });
  if (port.send(std::make_any<NativeListMessage>(NativeListMessage{std::vector<uint64_t>(values, values + count), holder})))
    return true;
  armed->store(false);
  return false;
}

const PortwireRuntimeApi kRuntimeApi{halvex::portwire::kRuntimeApiVersion, &postUint64List};

}  // namespace

PluginNativeApi::PluginNativeApi() {
  const std::string path = applicationFolder() + "/" + kLibraryFileName;
  library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) library_ = dlopen(kLibraryFileName, RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) throw std::runtime_error(std::string("Failed to load ") + kLibraryFileName + ": " + dlerror());
}

PluginNativeApi& PluginNativeApi::instance() {
  static PluginNativeApi api;
  return api;
}

void* PluginNativeApi::lookup(const std::string& exportName) const {
  void* symbol = dlsym(library_, exportName.c_str());
  if (symbol == nullptr) throw std::runtime_error("Failed to lookup symbol '" + exportName + "'");
  return symbol;
}

int64_t NativePorts::add(const SendPort& port) {
  std::lock_guard lock(gPortsMutex);
  const int64_t id = gNextPort++;
  ports()[id] = port;
  return id;
}

void NativePorts::remove(int64_t nativePort) {
  std::lock_guard lock(gPortsMutex);
  ports().erase(nativePort);
}

bool GlobalInitializer::runtimeApiInitialized() {
  static const bool initialized = [] {
    auto init = PluginNativeApi::instance().lookupFunction<int64_t (*)(void*)>("InitRuntimeApiDL");
    return init(const_cast<PortwireRuntimeApi*>(&kRuntimeApi)) == 0;
  }();
  return initialized;
}

}  // namespace halvex::usb_plugin
