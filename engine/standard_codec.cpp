/*
 * Writes values to bytes and reads them back for the message and method codecs. Writer and Reader
 * mirror each other and must change together: a type byte, then a size where the kind has one,
 * then padding, then data. Padding counts from the start of the whole message, envelope flag
 * included, so a Reader has to begin where the Writer began. Reader checks the remaining length
 * before it takes anything and reports bad input as CodecError.
 */
#include "engine/standard_codec.h"

#include <cstring>

namespace halvex::engine {

namespace {

// These numbers are the wire format. 5 is not assigned, and Reader rejects it like any other
// unknown type.
enum Type : uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kFloat64 = 6,
  kString = 7,
  kUint8List = 8,
  kInt32List = 9,
  kInt64List = 10,
  kFloat64List = 11,
  kList = 12,
  kMap = 13,
};

class Writer {
public:
  std::vector<uint8_t> bytes;

  void byte(uint8_t b) { bytes.push_back(b); }
  template <typename T>
  void raw(const T& v) {
    // Copies the bytes as they lie in memory, so the output is little-endian on a little-endian
    // machine.
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    bytes.insert(bytes.end(), p, p + sizeof(T));
  }
  void align(std::size_t n) {
    while (bytes.size() % n != 0) bytes.push_back(0);
  }
  void size(std::size_t n) {
    // 254 and 255 are markers for a wider size and cannot stand for themselves: 253 is one byte,
    // 254 becomes 254, 0xFE, 0x00, and 65536 takes 255 and four bytes.
    if (n < 254) {
      byte(static_cast<uint8_t>(n));
    } else if (n <= 0xFFFF) {
      byte(254);
      raw(static_cast<uint16_t>(n));
    } else {
      byte(255);
      raw(static_cast<uint32_t>(n));
    }
  }
  template <typename T>
  void typedList(uint8_t type, const std::vector<T>& list) {
    byte(type);
    size(list.size());
    // Padding is written for an empty list too, and Reader expects it: an empty list of doubles
    // alone is 11, 0 and six zeros.
    align(sizeof(T));
    const auto* p = reinterpret_cast<const uint8_t*>(list.data());
    bytes.insert(bytes.end(), p, p + list.size() * sizeof(T));
  }

  void value(const EncodableValue& v) {
    std::visit(
        [this](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            byte(kNull);
          } else if constexpr (std::is_same_v<T, bool>) {
            byte(x ? kTrue : kFalse);
          } else if constexpr (std::is_same_v<T, int32_t>) {
            byte(kInt32);
            raw(x);
          } else if constexpr (std::is_same_v<T, int64_t>) {
            // No padding here, unlike a double; Reader reads an int64 right after its type byte as
            // well.
            byte(kInt64);
            raw(x);
          } else if constexpr (std::is_same_v<T, double>) {
            byte(kFloat64);
            // A double alone has its type at 0, seven zeros, and its data at 8. Behind a result's
            // flag the type is at 1 and six zeros follow, so the data is at 8 again.
            align(8);
            raw(x);
          } else if constexpr (std::is_same_v<T, std::string>) {
            byte(kString);
            size(x.size());
            bytes.insert(bytes.end(), x.begin(), x.end());
          } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
            typedList(kUint8List, x);
          } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
            typedList(kInt32List, x);
          } else if constexpr (std::is_same_v<T, std::vector<int64_t>>) {
            typedList(kInt64List, x);
          } else if constexpr (std::is_same_v<T, std::vector<double>>) {
            typedList(kFloat64List, x);
          } else if constexpr (std::is_same_v<T, EncodableList>) {
            byte(kList);
            size(x.size());
            for (const auto& item : x) value(item);
          } else if constexpr (std::is_same_v<T, EncodableMap>) {
            byte(kMap);
            size(x.size());
            // Items go out in key order, so equal maps give equal bytes.
            for (const auto& [key, item] : x) {
              value(key);
              value(item);
            }
          }
        },
        v.variant());
  }
};

class Reader {
public:
  explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  bool atEnd() const { return pos_ == bytes_.size(); }
  uint8_t byte() {
    need(1);
    return bytes_[pos_++];
  }
  template <typename T>
  T raw() {
    need(sizeof(T));
    T v;
    // memcpy because pos_ need not be a multiple of the size of T.
    std::memcpy(&v, bytes_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return v;
  }
  void align(std::size_t n) {
    std::size_t mod = pos_ % n;
    if (mod != 0) {
      // The padding must be present, but its content is not looked at.
      need(n - mod);
      pos_ += n - mod;
    }
  }
  std::size_t size() {
    uint8_t b = byte();
    if (b < 254) return b;
    if (b == 254) return raw<uint16_t>();
    return raw<uint32_t>();
  }
  template <typename T>
  std::vector<T> typedList() {
    std::size_t n = size();
    align(sizeof(T));
    // Checked before the allocation, and by division so that a huge n cannot overflow a product. A
    // 10-byte message that claims 0xFFFFFFFF doubles has 2 bytes left after padding, 2 / 8 is 0,
    // and it throws.
    if (n > (bytes_.size() - pos_) / sizeof(T)) throw CodecError("Message corrupted: list longer than the message");
    std::vector<T> list(n);
    if (n > 0) std::memcpy(list.data(), bytes_.data() + pos_, n * sizeof(T));
    pos_ += n * sizeof(T);
    return list;
  }

  EncodableValue value(int depth = 0) {
    // Every level of nesting is a recursive call, so the limit bounds the stack. The outermost
    // value has depth 0; depth 512 still passes.
    if (depth > 512) throw CodecError("Message corrupted: nested too deep");
    switch (byte()) {
      case kNull: return {};
      case kTrue: return true;
      case kFalse: return false;
      case kInt32: return raw<int32_t>();
      case kInt64: return raw<int64_t>();
      case kFloat64:
        align(8);
        return raw<double>();
      case kString: {
        // Elements of one byte need no padding, which matches how Writer stores a string. The text
        // is not checked to be UTF-8.
        auto chars = typedList<char>();
        return std::string(chars.begin(), chars.end());
      }
      case kUint8List: return typedList<uint8_t>();
      case kInt32List: return typedList<int32_t>();
      case kInt64List: return typedList<int64_t>();
      case kFloat64List: return typedList<double>();
      case kList: {
        std::size_t n = size();
        EncodableList list;
        // The list grows item by item rather than reserving n: each item takes at least one byte,
        // so a count larger than the message ends in CodecError, not in a huge allocation.
        for (std::size_t i = 0; i < n; ++i) {
          need(1);
          list.push_back(value(depth + 1));
        }
        return list;
      }
      case kMap: {
        std::size_t n = size();
        EncodableMap map;
        for (std::size_t i = 0; i < n; ++i) {
          need(1);
          // The key needs a statement of its own: in an assignment the right side is evaluated
          // first, so map[value()] = value() would read key and item in swapped order. Of
          // duplicate keys the last item wins.
          EncodableValue key = value(depth + 1);
          map[std::move(key)] = value(depth + 1);
        }
        return map;
      }
      default: throw CodecError("Message corrupted: unknown type");
    }
  }

private:
  void need(std::size_t n) const {
    // pos_ never passes the end, so the subtraction cannot wrap, as pos_ + n could for a large n.
    if (bytes_.size() - pos_ < n) throw CodecError("Message corrupted: cut short");
  }
  const std::vector<uint8_t>& bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

std::vector<uint8_t> StandardMessageCodec::encode(const EncodableValue& value) {
  Writer w;
  w.value(value);
  // bytes is a member of w, so a plain return would copy it.
  return std::move(w.bytes);
}

EncodableValue StandardMessageCodec::decode(const std::vector<uint8_t>& message) {
  Reader r(message);
  EncodableValue value = r.value();
  if (!r.atEnd()) throw CodecError("Message corrupted: trailing bytes");
  return value;
}

std::vector<uint8_t> StandardMethodCodec::encodeMethodCall(const MethodCall& call) {
  Writer w;
  // Two values in a row without a flag; the padding of the arguments depends on the length of the
  // name.
  w.value(call.method);
  w.value(call.arguments);
  return std::move(w.bytes);
}

MethodCall StandardMethodCodec::decodeMethodCall(const std::vector<uint8_t>& message) {
  Reader r(message);
  EncodableValue method = r.value();
  EncodableValue arguments = r.value();
  if (!r.atEnd() || !method.is<std::string>()) throw CodecError("Invalid method call");
  return {method.get<std::string>(), std::move(arguments)};
}

std::vector<uint8_t> StandardMethodCodec::encodeResult(const MethodResult& result) {
  Writer w;
  switch (result.kind) {
    case MethodResult::Kind::success:
      w.byte(0);
      w.value(result.value);
      break;
    case MethodResult::Kind::error:
      w.byte(1);
      w.value(result.error.code);
      w.value(result.error.message ? EncodableValue(*result.error.message) : EncodableValue());
      w.value(result.error.details);
      break;
    // Nothing is written, and decodeResult takes the empty reply as notImplemented. A success with
    // null is still two bytes, 0 and kNull.
    case MethodResult::Kind::notImplemented: break;
  }
  return std::move(w.bytes);
}

MethodResult StandardMethodCodec::decodeResult(const std::vector<uint8_t>& reply) {
  if (reply.empty()) return MethodResult::notImplemented();
  Reader r(reply);
  const uint8_t flag = r.byte();
  if (flag == 0) {
    EncodableValue value = r.value();
    if (!r.atEnd()) throw CodecError("Invalid envelope");
    return MethodResult::success(std::move(value));
  }
  if (flag != 1) throw CodecError("Invalid envelope");
  EncodableValue code = r.value();
  EncodableValue message = r.value();
  EncodableValue details = r.value();
  if (!r.atEnd() || !code.is<std::string>()) throw CodecError("Invalid envelope");
  std::optional<std::string> text;
  // Only the code has to be a string; a message of another kind, null included, counts as absent.
  if (auto* m = message.getIf<std::string>()) text = *m;
  return MethodResult::failure(code.get<std::string>(), text, std::move(details));
}

}  // namespace halvex::engine
