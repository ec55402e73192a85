// Anchor so the library exists before its first stand-in is added.
namespace halvex::platform {
int platformAnchor() { return 0; }
}  // namespace halvex::platform
