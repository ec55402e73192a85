/*
 * Turns YAML text into a tree of PlainValue and reads typed values out of it by key. The text
 * first passes a bounded count of its documents, is then loaded by yaml-cpp, and is copied node by
 * node, with untagged plain scalars typed by their spelling. The readers in `plain` that take a
 * key share one lookup that treats null like a missing key; their require forms throw where the
 * optional forms return nothing. The boolean and string converters are looser and work on a
 * value's text form.
 */
#include "domain/profiles/ui_profile/plain_document.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <unordered_map>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

namespace halvex {
namespace {

// Bounds against documents that expand without end (aliases of aliases) or nest too deep. The
// node count alone does not hold a long text repeated through aliases, so the text is counted too.
constexpr size_t kMaxNodes = 1'000'000;
// 16 MiB, added up over scalars as they are visited: a text of 1 MiB reached 17 times through
// aliases goes over, though the source holds it once.
constexpr size_t kMaxTextBytes = 16u << 20;
constexpr int kMaxDepth = 128;

bool isNullWord(const std::string& s) { return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL"; }

std::optional<bool> boolWord(const std::string& s) {
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;
  return std::nullopt;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// [-+]?[0-9]+
bool isDecimalIntegerText(const std::string& s) {
  size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  // Refuses an empty text and a lone sign: for "+" the index and the size are both 1.
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (!isDigit(s[i])) return false;
  return true;
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool isRealText(const std::string& s) {
  size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    size_t fraction = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++fraction;
    // A dot needs a digit on at least one side: "1." and ".5" pass, "." and "-." do not.
    if (digits == 0 && fraction == 0) return false;
  } else if (digits == 0) {
    return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t exponent = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == s.size();
}

bool allDigitsOfBase(const std::string& s, size_t from, int base) {
  if (from >= s.size()) return false;
  for (size_t i = from; i < s.size(); ++i) {
    const char c = s[i];
    const bool ok = base == 8 ? (c >= '0' && c <= '7')
                              : (isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
    if (!ok) return false;
  }
  return true;
}

// The nullopt covers both a text that is no integer and an integer outside int64_t. scalarOf then
// tries the next reading: untagged 9223372036854775808, one above the largest int64_t, comes out
// as a real.
std::optional<int64_t> integerWord(const std::string& s) {
  int64_t value = 0;
  if (isDecimalIntegerText(s)) {
    // std::from_chars takes a leading minus but no plus, so the plus is stepped over: "+5" is
    // parsed from "5".
    const char* begin = s.data() + (s[0] == '+' ? 1 : 0);
    auto [end, error] = std::from_chars(begin, s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
  }
  // Prefixed forms take no sign: "0x1F" gives 31 and "0o17" gives 15. A leading zero alone does
  // not mean octal; "017" was already read above as decimal 17.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'o' || s[1] == 'x') && allDigitsOfBase(s, 2, s[1] == 'o' ? 8 : 16)) {
    auto [end, error] = std::from_chars(s.data() + 2, s.data() + s.size(), value, s[1] == 'o' ? 8 : 16);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

// isRealText runs first because std::from_chars alone would also take words like "inf" and would
// stop quietly at trailing characters, as in "1.2.3".
std::optional<double> realWord(const std::string& s) {
  if (isRealText(s)) {
    double value = 0;
    const char* begin = s.data() + (s[0] == '+' ? 1 : 0);
    auto [end, error] = std::from_chars(begin, s.data() + s.size(), value);
    if (error == std::errc::result_out_of_range) return s[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    if (error != std::errc()) return std::nullopt;
    return value;
  }
  if (s == ".inf" || s == ".Inf" || s == ".INF" || s == "+.inf" || s == "+.Inf" || s == "+.INF")
    return std::numeric_limits<double>::infinity();
  if (s == "-.inf" || s == "-.Inf" || s == "-.INF") return -std::numeric_limits<double>::infinity();
  if (s == ".nan" || s == ".NaN" || s == ".NAN") return std::numeric_limits<double>::quiet_NaN();
  return std::nullopt;
}

// yaml-cpp gives quoted scalars the tag "!" and plain untagged ones "?". That difference keeps a
// quoted "12" a text while a bare 12 becomes an integer.
PlainValue scalarOf(const YAML::Node& node) {
  const std::string& tag = node.Tag();
  const std::string& text = node.Scalar();
  if (tag == "!" || tag == "tag:yaml.org,2002:str") return text;
  // An explicit tag allows just its own reading: `!!float 3` is the real 3.0. If the text does not
  // fit the tag, as in `!!int abc`, there is no error and the text is returned unchanged.
  if (tag != "?" && !tag.empty()) {
    if (tag == "tag:yaml.org,2002:null") return nullptr;
    if (tag == "tag:yaml.org,2002:bool") {
      if (auto b = boolWord(text)) return *b;
    } else if (tag == "tag:yaml.org,2002:int") {
      if (auto i = integerWord(text)) return *i;
    } else if (tag == "tag:yaml.org,2002:float") {
      if (auto d = realWord(text)) return *d;
    }
    return text;  // unknown tags keep their text
  }
  if (isNullWord(text)) return nullptr;
  if (auto b = boolWord(text)) return *b;
  // Integers are tried before reals because isRealText also accepts "12", which would otherwise
  // turn into 12.0.
  if (auto i = integerWord(text)) return *i;
  if (auto d = realWord(text)) return *d;
  return text;
}

// Copies a yaml-cpp node tree into plain values by depth-first recursion. The two counters run
// over the whole document, so parseYaml makes a fresh instance for each parse.
struct Converter {
  size_t nodes = 0;
  size_t textBytes = 0;

  PlainValue convert(const YAML::Node& node, int depth) {
    // Counted per visit, not per distinct node, so an alias costs its whole subtree each time it
    // is reached. Keys count too: a map of 10 scalar pairs adds 21.
    if (++nodes > kMaxNodes) throw YamlParseError("YAML document too large");
    if (depth > kMaxDepth) throw YamlParseError("YAML document nested too deeply");
    switch (node.Type()) {
      case YAML::NodeType::Undefined:
      case YAML::NodeType::Null: return nullptr;
      case YAML::NodeType::Scalar:
        textBytes += node.Scalar().size();
        if (textBytes > kMaxTextBytes) throw YamlParseError("YAML document too large");
        return scalarOf(node);
      case YAML::NodeType::Sequence: {
        PlainValue list = PlainValue::array();
        for (const auto& item : node) list.push_back(convert(item, depth + 1));
        return list;
      }
      case YAML::NodeType::Map: {
        PlainValue map = PlainValue::object();
        // The entries are appended directly: looking a key up in the ordered map searches it
        // from the start, once per key. A repeated key keeps its first place and takes the later value.
        auto& entries = map.get_ref<PlainValue::object_t&>();
        // Index of each key in `entries`. Positions are kept rather than pointers because the
        // entries move when the vector grows. For keys a, b, a the third insert fails, finds 0 and
        // overwrites the value there.
        std::unordered_map<std::string, size_t> placeOf;
        for (const auto& entry : node) {
          // Keys follow the scalar rules and are then turned back into text, so 0x10 becomes "16",
          // and 1 and "1" are the same key. A list or map used as a key becomes its JSON text.
          std::string key = textForm(convert(entry.first, depth + 1));
          PlainValue value = convert(entry.second, depth + 1);
          const auto [place, added] = placeOf.try_emplace(key, entries.size());
          if (added) entries.emplace_back(std::move(key), std::move(value));
          else (entries.begin() + static_cast<std::ptrdiff_t>(place->second))->second = std::move(value);
        }
        return map;
      }
    }
    return nullptr;
  }
};

std::string joinWords(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : ", ") + w;
  return out;
}

// A null `value` reads "found nothing". Callers that go through present() pass that for an
// explicit null as well.
[[noreturn]] void throwMismatch(const std::string& where, const std::string& key, const std::string& expected,
                           const PlainValue* value) {
  throw TypeMismatchError("Expected " + expected + " for \"" + key + "\" in " + where + ", found " +
                          (value ? kindName(*value) : std::string("nothing")));
}

// The lookup behind the readers. A missing key, an explicit null and a `map` that is no map all
// give nullptr. The result points into `map`, so it holds only while that value is alive and
// unchanged.
const PlainValue* present(const PlainValue& map, const std::string& key) {
  const PlainValue* v = plain::find(map, key);
  return v && !v->is_null() ? v : nullptr;
}

}  // namespace

namespace {

// Listens to nothing: only the number of documents matters.
class IgnoredEvents final : public YAML::EventHandler {
public:
  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnMapEnd() override {}
};

constexpr size_t kDocumentsCounted = 16;

// The number of documents, counted up to `kDocumentsCounted + 1`. On some malformed texts (a lone
// "," is one) the library reports empty documents without end, so counting them all, as its
// LoadAll does, never returns and takes all memory.
size_t documentsIn(const std::string& text) {
  std::istringstream in(text);
  YAML::Parser parser(in);
  IgnoredEvents ignored;
  size_t count = 0;
  while (count <= kDocumentsCounted && parser.HandleNextDocument(ignored)) ++count;
  // With the limit at 16 the loop ends at 17 at the latest, and 17 tells parseYaml only that there
  // are more than 16.
  return count;
}

}  // namespace

PlainValue parseYaml(const std::string& text) {
  YAML::Node document;
  try {
    // Counting comes before YAML::Load because Load reads just the first document and would drop
    // the others without an error.
    const size_t documents = documentsIn(text);
    // A text without any document is a null value, not an error; parseYamlMapping then refuses it.
    if (documents == 0) return nullptr;
    if (documents > kDocumentsCounted)
      throw YamlParseError("expected one YAML document, found more than " + std::to_string(kDocumentsCounted));
    if (documents > 1) throw YamlParseError("expected one YAML document, found " + std::to_string(documents));
    document = YAML::Load(text);
  } catch (const YAML::Exception& e) {
    throw YamlParseError(e.what());
  }
  return Converter{}.convert(document, 0);
}

PlainValue parseYamlMapping(const std::string& text) {
  PlainValue document = parseYaml(text);
  if (!document.is_object()) throw TypeMismatchError("Expected a map at the top of the document, found " + kindName(document));
  return document;
}

// This also gives map keys and enumeration words their text, so a change here changes which keys
// and words match.
std::string textForm(const PlainValue& value) {
  switch (value.type()) {
    case PlainValue::value_t::null: return "null";
    case PlainValue::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case PlainValue::value_t::string: return value.get<std::string>();
    case PlainValue::value_t::number_integer: return std::to_string(value.get<int64_t>());
    case PlainValue::value_t::number_unsigned: return std::to_string(value.get<uint64_t>());
    case PlainValue::value_t::number_float: {
      const double d = value.get<double>();
      if (std::isnan(d)) return "NaN";
      if (std::isinf(d)) return d < 0 ? "-Infinity" : "Infinity";
      char buffer[64];
      auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, d);
      std::string text(buffer, end);
      // Keeps a real recognisable: std::to_chars writes 2.0 as "2", which becomes "2.0". A form
      // with an exponent, such as "1e+22", is left alone.
      if (text.find_first_of(".e") == std::string::npos) text += ".0";
      return text;
    }
    // Lists and maps become JSON on one line. Bytes that are not valid UTF-8 are replaced, where
    // the default handler would throw.
    default: return value.dump(-1, ' ', false, PlainValue::error_handler_t::replace);
  }
}

std::string kindName(const PlainValue& value) {
  switch (value.type()) {
    case PlainValue::value_t::null: return "null";
    case PlainValue::value_t::boolean: return "boolean";
    case PlainValue::value_t::string: return "text";
    case PlainValue::value_t::number_integer:
    case PlainValue::value_t::number_unsigned: return "integer";
    case PlainValue::value_t::number_float: return "real";
    case PlainValue::value_t::array: return "list";
    case PlainValue::value_t::object: return "map";
    default: return "value";
  }
}

namespace plain {

const PlainValue* find(const PlainValue& map, const std::string& key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

const PlainValue& requireMap(const PlainValue& value, const std::string& where) {
  if (!value.is_object()) throw TypeMismatchError("Expected a map for " + where + ", found " + kindName(value));
  return value;
}

std::string requireText(const PlainValue& map, const std::string& key, const std::string& where) {
  const auto* v = present(map, key);
  if (!v || !v->is_string()) throwMismatch(where, key, "a text", v);
  return v->get<std::string>();
}

std::optional<std::string> optionalText(const PlainValue& map, const std::string& key, const std::string& where) {
  const auto* v = present(map, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) throwMismatch(where, key, "a text", v);
  return v->get<std::string>();
}

bool requireBool(const PlainValue& map, const std::string& key, const std::string& where) {
  const auto* v = present(map, key);
  if (!v || !v->is_boolean()) throwMismatch(where, key, "a boolean", v);
  return v->get<bool>();
}

std::optional<bool> optionalBool(const PlainValue& map, const std::string& key, const std::string& where) {
  const auto* v = present(map, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) throwMismatch(where, key, "a boolean", v);
  return v->get<bool>();
}

std::optional<double> optionalNumber(const PlainValue& map, const std::string& key, const std::string& where) {
  const auto* v = present(map, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) throwMismatch(where, key, "a number", v);
  return v->get<double>();
}

double requireNumber(const PlainValue& map, const std::string& key, const std::string& where) {
  const auto* v = present(map, key);
  if (!v || !v->is_number()) throwMismatch(where, key, "a number", v);
  return v->get<double>();
}

namespace {
int64_t truncated(const PlainValue& v, const std::string& where, const std::string& key) {
  // Integers skip the detour through double, which holds whole numbers exactly only up to 2^53.
  if (v.is_number_integer()) return v.get<int64_t>();
  const double d = v.get<double>();
  // Casting a double outside int64_t is undefined behaviour, so the range is tested first. The
  // bound 9.2e18 lies slightly inside the true limit of about 9.223e18.
  if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) throwMismatch(where, key, "an integer", &v);
  return static_cast<int64_t>(std::trunc(d));
}
}  // namespace

std::optional<int64_t> optionalInteger(const PlainValue& map, const std::string& key, const std::string& where) {
  const auto* v = present(map, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) throwMismatch(where, key, "a number", v);
  return truncated(*v, where, key);
}

int64_t requireInteger(const PlainValue& map, const std::string& key, const std::string& where) {
  const auto* v = present(map, key);
  if (!v || !v->is_number()) throwMismatch(where, key, "a number", v);
  return truncated(*v, where, key);
}

const PlainValue* optionalList(const PlainValue& map, const std::string& key, const std::string& where) {
  const auto* v = present(map, key);
  if (!v) return nullptr;
  if (!v->is_array()) throwMismatch(where, key, "a list", v);
  return v;
}

const PlainValue& requireList(const PlainValue& map, const std::string& key, const std::string& where) {
  const auto* v = present(map, key);
  if (!v || !v->is_array()) throwMismatch(where, key, "a list", v);
  return *v;
}

std::optional<std::vector<std::string>> optionalTextList(const PlainValue& map, const std::string& key,
                                                         const std::string& where) {
  const auto* list = optionalList(map, key, where);
  if (!list) return std::nullopt;
  std::vector<std::string> texts;
  for (const auto& item : *list) {
    // One element of another kind rejects the whole list, and the message names that element's
    // kind, so a null element reads "found null".
    if (!item.is_string()) throwMismatch(where, key, "a list of texts", &item);
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

std::vector<std::string> requireTextList(const PlainValue& map, const std::string& key, const std::string& where) {
  const auto* v = present(map, key);
  if (!v) throwMismatch(where, key, "a list of texts", v);
  // The optional holds a value here, since the check above has found one under the same key.
  return *optionalTextList(map, key, where);
}

const PlainValue* optionalMap(const PlainValue& map, const std::string& key, const std::string& where) {
  const auto* v = present(map, key);
  if (!v) return nullptr;
  if (!v->is_object()) throwMismatch(where, key, "a map", v);
  return v;
}

std::optional<size_t> optionalWord(const PlainValue& map, const std::string& key, const std::vector<std::string>& words) {
  const auto* v = present(map, key);
  if (!v) return std::nullopt;
  // Comparing the text form lets a word that YAML read as a boolean or number still match: a bare
  // true matches the word "true". The result is the position in `words`, which plain::word turns
  // back into the word.
  const std::string word = textForm(*v);
  for (size_t i = 0; i < words.size(); ++i)
    if (words[i] == word) return i;
  throw InvalidValueError("`" + word + "` is not one of the supported values: " + joinWords(words));
}

size_t requireWord(const PlainValue& map, const std::string& key, const std::vector<std::string>& words) {
  auto index = optionalWord(map, key, words);
  if (!index) throw InvalidValueError("A value must be provided. Supported values: " + joinWords(words));
  return *index;
}

}  // namespace plain

// Case matters for texts: a bare True is already a boolean after parsing and reads as true, while
// a quoted "True" throws.
std::optional<bool> BooleanConverter::fromJson(const PlainValue* value) {
  if (!value || value->is_null()) return std::nullopt;
  const std::string text = textForm(*value);
  if (text == "true" || text == "yes" || text == "on") return true;
  if (text == "false" || text == "no" || text == "off") return false;
  throw FormatError("Couldn't parse boolean from '" + text + "'");
}

std::optional<std::string> StringConverter::fromJson(const PlainValue* value) {
  if (!value || value->is_null()) return std::nullopt;
  return textForm(*value);
}

TranslatedStringDto translatedStringDtoFromJson(const PlainValue& map, const std::string& where) {
  TranslatedStringDto dto;
  dto.name = StringConverter::fromJson(plain::find(map, "name"));
  const auto* en = plain::find(map, "en");
  // English is the one required language, because the record holds it as a plain string and
  // TranslatedString::inLanguage falls back to it.
  if (!en || en->is_null()) throw TypeMismatchError("Expected a text for \"en\" in " + where + ", found nothing");
  dto.en = textForm(*en);
  dto.es = StringConverter::fromJson(plain::find(map, "es"));
  dto.de = StringConverter::fromJson(plain::find(map, "de"));
  dto.fr = StringConverter::fromJson(plain::find(map, "fr"));
  dto.it = StringConverter::fromJson(plain::find(map, "it"));
  dto.ru = StringConverter::fromJson(plain::find(map, "ru"));
  dto.zh = StringConverter::fromJson(plain::find(map, "zh"));
  return dto;
}

std::optional<TranslatedStringDto> TranslatedStringConverter::fromJson(const PlainValue* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_string()) return TranslatedStringDto::label(value->get<std::string>());
  // The one branch that can throw: a map needs its "en".
  if (value->is_object()) return translatedStringDtoFromJson(*value, "a translated text");
  TranslatedStringDto failed;
  failed.en = "failed parsing translated string";
  return failed;
}

PlainValue BooleanConverter::toJson(const std::optional<bool>& value) {
  if (!value) return nullptr;
  // Written as texts, not as booleans: BooleanConverter::fromJson takes them back, but
  // plain::requireBool would refuse them.
  return *value ? "true" : "false";
}

PlainValue StringConverter::toJson(const std::optional<std::string>& value) { return plain::orNull(value); }

// Absent languages are written as null rather than left out. The reader takes null as absent, so
// the record survives the round trip.
PlainValue translatedStringDtoToJson(const TranslatedStringDto& dto) {
  PlainValue map = PlainValue::object();
  map["name"] = plain::orNull(dto.name);
  map["en"] = dto.en;
  map["es"] = plain::orNull(dto.es);
  map["de"] = plain::orNull(dto.de);
  map["fr"] = plain::orNull(dto.fr);
  map["it"] = plain::orNull(dto.it);
  map["ru"] = plain::orNull(dto.ru);
  map["zh"] = plain::orNull(dto.zh);
  return map;
}

PlainValue TranslatedStringConverter::toJson(const std::optional<TranslatedStringDto>& value) {
  if (!value) return nullptr;
  // Only the bare form reads back as the same record from a text; a reference that also carries
  // languages keeps them in a map.
  if (value->name && *value == TranslatedStringDto::label(*value->name)) return *value->name;
  return translatedStringDtoToJson(*value);
}

}  // namespace halvex
