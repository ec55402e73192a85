/*
 * Lets a test play the part of udev, with a list of present devices and a list of listeners behind
 * one mutex. plug() and unplug() change the device list first and call the listeners afterwards,
 * so a listener that asks presentDevices() finds the change in place. A watch stays registered
 * until the object returned by watch() is destroyed, and that object keeps the source alive.
 */
#pragma once
#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

#include "portwire_native/device_source.h"

namespace halvex::test {

// Recorded udev properties (tests/fixtures/udev/<name>.properties).
inline portwire::DeviceProperties udevFixture(const std::string& name) {
  // A name without a fixture file raises no error here; the parser gets an empty text.
  std::ifstream in(std::string(HALVEX_SOURCE_DIR) + "/tests/fixtures/udev/" + name + ".properties");
  std::stringstream text;
  text << in.rdbuf();
  return portwire::parseUdevProperties(text.str());
}

// A device source fed by the test: plug() and unplug() deliver udev events to every watch, as
// the udev monitor does. Install it with portwire::setDeviceSource.
class RecordedDeviceSource : public portwire::DeviceSource, public std::enable_shared_from_this<RecordedDeviceSource> {
public:
  std::vector<portwire::DeviceProperties> presentDevices() override {
    std::lock_guard lock(mutex_);
    return present_;
  }

  std::unique_ptr<Watch> watch(Listener listener) override {
    std::lock_guard lock(mutex_);
    // Ids are not reused, so a watch that ends removes its own entry and no other.
    const int id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    // shared_from_this() needs a source that a shared_ptr already owns; otherwise it throws
    // std::bad_weak_ptr.
    return std::make_unique<RecordedWatch>(shared_from_this(), id);
  }

  void plug(const portwire::DeviceProperties& device) {
    {
      std::lock_guard lock(mutex_);
      present_.push_back(device);
    }
    deliver("add", device);
  }

  void unplug(const portwire::DeviceProperties& device) {
    {
      std::lock_guard lock(mutex_);
      // Drops every entry equal to the device, so one unplug undoes repeated plugs of it. The
      // remove event goes out even when nothing was listed.
      present_.erase(std::remove(present_.begin(), present_.end(), device), present_.end());
    }
    deliver("remove", device);
  }

  size_t watchCount() {
    std::lock_guard lock(mutex_);
    return listeners_.size();
  }

private:
  class RecordedWatch : public Watch {
  public:
    RecordedWatch(std::shared_ptr<RecordedDeviceSource> source, int id) : source_(std::move(source)), id_(id) {}
    ~RecordedWatch() override {
      std::lock_guard lock(source_->mutex_);
      std::erase_if(source_->listeners_, [this](const auto& entry) { return entry.first == id_; });
    }

  private:
    std::shared_ptr<RecordedDeviceSource> source_;
    int id_;
  };

  void deliver(const std::string& action, const portwire::DeviceProperties& device) {
    std::lock_guard lock(mutex_);  // held while delivering: a watch ends only between deliveries
    for (auto& [id, listener] : listeners_) listener(action, device);
  }

  // Recursive, so that a listener, which runs with the lock held, can call presentDevices() on the
  // same thread without a deadlock.
  std::recursive_mutex mutex_;
  std::vector<portwire::DeviceProperties> present_;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 0;
};

}  // namespace halvex::test
