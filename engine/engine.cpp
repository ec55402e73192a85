// Anchor so the library exists before its first piece is added.
namespace halvex::engine {
int engineAnchor() { return 0; }
}  // namespace halvex::engine
