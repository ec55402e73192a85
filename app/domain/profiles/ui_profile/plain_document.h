#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/profiles/ui_profile/translated_string.h"

namespace halvex {

// A UI profile document as plain values: maps with text keys in document order, lists and
// scalars (text, integer, real, boolean, none).
using PlainValue = nlohmann::ordered_json;

// A value of another kind than the document needs there, or a required key that is missing.
class TypeMismatchError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A YAML text that is no readable document (syntax, several documents, too large or too deep).
class YamlParseError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A word outside the words a key allows ("A value must be provided. ...", "`x` is not one of ...").
class InvalidValueError : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

// A scalar that a converter cannot read ("Couldn't parse boolean from 'x'").
class FormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Parses one YAML document with the YAML 1.2 core schema: only true/false are booleans, plain
// numbers are numbers, quoted scalars stay text. Throws YamlParseError.
PlainValue parseYaml(const std::string& text);
// Parses and requires a mapping at the top (TypeMismatchError otherwise).
PlainValue parseYamlMapping(const std::string& text);

// The text form of a value: texts as they are, 0.10 as "0.1", 2.0 as "2.0", null as "null".
std::string textForm(const PlainValue& value);
// "text", "integer", "real", "boolean", "list", "map", "null".
std::string kindName(const PlainValue& value);

// Readers of one key of a map; `where` names the record in mismatch messages. A key present
// without value counts as absent.
namespace plain {
const PlainValue* find(const PlainValue& map, const std::string& key);
const PlainValue& requireMap(const PlainValue& value, const std::string& where);
std::string requireText(const PlainValue& map, const std::string& key, const std::string& where);
std::optional<std::string> optionalText(const PlainValue& map, const std::string& key, const std::string& where);
bool requireBool(const PlainValue& map, const std::string& key, const std::string& where);
std::optional<bool> optionalBool(const PlainValue& map, const std::string& key, const std::string& where);
std::optional<double> optionalNumber(const PlainValue& map, const std::string& key, const std::string& where);
// Numbers taken as integers are truncated toward zero.
std::optional<int64_t> optionalInteger(const PlainValue& map, const std::string& key, const std::string& where);
int64_t requireInteger(const PlainValue& map, const std::string& key, const std::string& where);
double requireNumber(const PlainValue& map, const std::string& key, const std::string& where);
// A list, absent or not; each element checked by the caller.
const PlainValue* optionalList(const PlainValue& map, const std::string& key, const std::string& where);
const PlainValue& requireList(const PlainValue& map, const std::string& key, const std::string& where);
std::optional<std::vector<std::string>> optionalTextList(const PlainValue& map, const std::string& key,
                                                         const std::string& where);
std::vector<std::string> requireTextList(const PlainValue& map, const std::string& key, const std::string& where);
const PlainValue* optionalMap(const PlainValue& map, const std::string& key, const std::string& where);
// The word of an enumeration: "A value must be provided. Supported values: ..." when missing,
// "`x` is not one of the supported values: ..." for another word.
size_t requireWord(const PlainValue& map, const std::string& key, const std::vector<std::string>& words);
std::optional<size_t> optionalWord(const PlainValue& map, const std::string& key, const std::vector<std::string>& words);
}  // namespace plain

// Writers of records: the forms the readers above take back. Absent values are written as none.
namespace plain {
template <typename T>
PlainValue orNull(const std::optional<T>& value) {
  return value ? PlainValue(*value) : PlainValue();
}
// Each record by its own writer.
template <typename T>
PlainValue records(const std::vector<T>& list) {
  PlainValue out = PlainValue::array();
  for (const auto& item : list) out.push_back(item.toJson());
  return out;
}
template <typename T>
PlainValue records(const std::optional<std::vector<T>>& list) {
  return list ? records(*list) : PlainValue();
}
template <typename T>
PlainValue record(const std::optional<T>& value) {
  return value ? value->toJson() : PlainValue();
}
// The word of an enumeration member, by its position among the words.
inline PlainValue word(size_t index, const std::vector<std::string>& words) { return words.at(index); }
template <typename E>
PlainValue word(const std::optional<E>& member, const std::vector<std::string>& words) {
  return member ? word(static_cast<size_t>(*member), words) : PlainValue();
}
}  // namespace plain

// Converters of single values.
namespace BooleanConverter {
// "true", "yes", "on" / "false", "no", "off" by text form; none stays none.
std::optional<bool> fromJson(const PlainValue* value);
// The words "true" or "false"; none stays none.
PlainValue toJson(const std::optional<bool>& value);
}
namespace StringConverter {
std::optional<std::string> fromJson(const PlainValue* value);
PlainValue toJson(const std::optional<std::string>& value);
}
namespace TranslatedStringConverter {
// A text is a label reference, a map an inline text; other values read as the fixed
// "failed parsing translated string" text.
std::optional<TranslatedStringDto> fromJson(const PlainValue* value);
// A bare label reference as its label text, any other text as a map of its languages.
PlainValue toJson(const std::optional<TranslatedStringDto>& value);
}
// Reads a translated-string record as written in the strings table ("en" required).
TranslatedStringDto translatedStringDtoFromJson(const PlainValue& map, const std::string& where);
// The record as a map of all its keys.
PlainValue translatedStringDtoToJson(const TranslatedStringDto& dto);

}  // namespace halvex
