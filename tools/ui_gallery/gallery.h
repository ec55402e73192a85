#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui {
struct ConnectControls;
}

namespace halvex::gallery {

// One rendering: a component in one state, at a width class when it depends on the width.
struct GalleryShot {
  QString component;
  QString state;
  QString widthClass;  // empty for components drawn at their natural size
  QString fileName() const;
};

// How a component is built for a state; the gallery then drives hover, press and focus.
struct GalleryEntry {
  QString component;
  QStringList states;    // among rest, hover, pressed, focused, disabled, error, long texts, …
  bool responsive = false;  // rendered at every width class
  // Builds the component in `state` into `host` (a column of the given width).
  std::function<QWidget*(const ui_library::Theme&, const QString& state, QWidget* host)> make;
  // Runs once the component is shown and driven (typing that needs focus, opening panels).
  std::function<void(QWidget* component, const QString& state)> after = nullptr;
};

const std::vector<GalleryEntry>& catalogue();
// Every shot the catalogue asks for.
std::vector<GalleryShot> plannedShots();
// Renders every shot into `folder` with an index.html; returns the files written.
// With shards > 1 only every shards-th shot from `shard` on is rendered, so that several
// processes can share the work; shard 0 writes the index of all shots.
QStringList renderGallery(const QString& folder, int shard = 0, int shards = 1);

// Sends the synthetic events that put a widget in a state (hover, pressed, focused).
void drive(QWidget* target, const QString& state);

// Catalogue parts, one per area.
void addButtonEntries(std::vector<GalleryEntry>& entries);
void addIconEntries(std::vector<GalleryEntry>& entries);
void addFormEntries(std::vector<GalleryEntry>& entries);
void addDataEntries(std::vector<GalleryEntry>& entries);
void addOverlayEntries(std::vector<GalleryEntry>& entries);
void addNavigationEntries(std::vector<GalleryEntry>& entries);
void addContainerEntries(std::vector<GalleryEntry>& entries);
void addShellEntries(std::vector<GalleryEntry>& entries);
void addManufacturingEntries(std::vector<GalleryEntry>& entries);
void addConnectEntries(std::vector<GalleryEntry>& entries);
void addAuthenticationEntries(std::vector<GalleryEntry>& entries);
void addNfcBleEntries(std::vector<GalleryEntry>& entries);
void addDeviceFlowEntries(std::vector<GalleryEntry>& entries);
void addDeviceViewEntries(std::vector<GalleryEntry>& entries);
void addWorkflowEntries(std::vector<GalleryEntry>& entries);
void addDeviceWorkflowEntries(std::vector<GalleryEntry>& entries);
void addBusConfigurationEntries(std::vector<GalleryEntry>& entries);
// The controls of a platform with NFC and Bluetooth: the NFC button, the Bluetooth button on a
// platform where Bluetooth is usable, and contact support.
ui::ConnectControls mobileControls();
// Drops the overlay handles that the last shots kept alive.
void releaseGalleryHandles();

}  // namespace halvex::gallery
