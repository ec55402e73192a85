/*
 * Empty definitions for four groups of gallery entries; each leaves the passed list unchanged.
 */
#include "ui_gallery/gallery.h"

namespace halvex::gallery {

void addDataEntries(std::vector<GalleryEntry>&) {}
void addOverlayEntries(std::vector<GalleryEntry>&) {}
void addNavigationEntries(std::vector<GalleryEntry>&) {}
void addContainerEntries(std::vector<GalleryEntry>&) {}

}  // namespace halvex::gallery
