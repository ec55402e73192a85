#!/usr/bin/env python3
"""Turns the message files (one JSON file per language) into the C++ catalogue.

Usage: generate_message_catalogue.py <message folder> <output folder>

Every language file holds the same keys. A value is either a template text, or for a plural an
object {"one": ..., "other": ...}. Placeholders are written {name}; a brace is never literal.
"@key" holds notes on a key: in the English file "arguments" (name and type, in the order the
operation takes them), in any file "writtenByUs" for texts that a translator should review.
The build stops with a message naming the file and key for anything that does not fit.
"""
import json
import os
import re
import sys

LANGUAGES = ["de", "en", "es", "fr", "it", "ru", "zh"]
TEMPLATE_LANGUAGE = "en"
ARGUMENT_TYPES = {
    "text": "std::string_view",
    "integer": "std::int64_t",
    "value": "const MessageValue&",
    "count": "std::int64_t",
}
CPP_KEYWORDS = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case",
    "catch", "char", "class", "compl", "concept", "const", "consteval", "constexpr", "constinit",
    "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
    "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float",
    "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new",
    "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected",
    "public", "register", "reinterpret_cast", "requires", "return", "short", "signed", "sizeof",
    "static", "static_assert", "static_cast", "struct", "switch", "template", "this",
    "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned",
    "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
}
RESERVED_NAMES = {"localeName"}
PLACEHOLDER = re.compile(r"\{([A-Za-z][A-Za-z0-9]*)\}")
KEY = re.compile(r"[a-z][A-Za-z0-9]*")


class CatalogueError(Exception):
    pass


def cpp_name(name):
    return name + "_" if name in CPP_KEYWORDS else name


def class_name(language):
    return "AppLocalizations" + language.capitalize()


def pieces(template, where):
    """Splits a template into literal texts and ("arg", name) pairs."""
    result = []
    position = 0
    for match in PLACEHOLDER.finditer(template):
        literal = template[position:match.start()]
        if "{" in literal or "}" in literal:
            raise CatalogueError(f"{where}: a brace that is no placeholder")
        if literal:
            result.append(literal)
        result.append(("arg", match.group(1)))
        position = match.end()
    rest = template[position:]
    if "{" in rest or "}" in rest:
        raise CatalogueError(f"{where}: a brace that is no placeholder")
    if rest:
        result.append(rest)
    return result


def placeholders(template_pieces):
    return {p[1] for p in template_pieces if isinstance(p, tuple)}


def load(folder, language):
    path = os.path.join(folder, f"app_{language}.json")
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    if data.get("@@locale") != language:
        raise CatalogueError(f"{path}: \"@@locale\" must be \"{language}\"")
    messages = {}
    notes = {}
    for key, value in data.items():
        if key == "@@locale":
            continue
        if key.startswith("@"):
            notes[key[1:]] = value
            continue
        if not KEY.fullmatch(key) or key in RESERVED_NAMES:
            raise CatalogueError(f"{path}: \"{key}\" is no key name")
        messages[key] = value
    for key, note in notes.items():
        if key not in messages:
            raise CatalogueError(f"{path}: notes on \"{key}\", which has no text")
        allowed = {"writtenByUs", "arguments"} if language == TEMPLATE_LANGUAGE else {"writtenByUs"}
        unknown = set(note) - allowed
        if unknown:
            raise CatalogueError(f"{path}: \"@{key}\" has unknown fields {sorted(unknown)}")
    return path, messages, notes


def parse_catalogue(folder):
    """Returns (keys in English order with their arguments, {language: {key: parsed}})."""
    files = {language: load(folder, language) for language in LANGUAGES}
    en_path, en_messages, en_notes = files[TEMPLATE_LANGUAGE]
    keys = []
    for key, value in en_messages.items():
        arguments = en_notes.get(key, {}).get("arguments", [])
        names = [a.get("name") for a in arguments]
        for argument in arguments:
            if argument.get("type") not in ARGUMENT_TYPES or not KEY.fullmatch(argument.get("name", "")):
                raise CatalogueError(f"{en_path}: \"{key}\" has a bad argument {argument}")
        if len(set(names)) != len(names):
            raise CatalogueError(f"{en_path}: \"{key}\" names an argument twice")
        is_plural = isinstance(value, dict)
        if is_plural != (len(arguments) == 1 and arguments[0]["type"] == "count"):
            raise CatalogueError(f"{en_path}: \"{key}\": a plural takes exactly one count argument")
        keys.append((key, arguments, is_plural))

    parsed = {}
    for language in LANGUAGES:
        path, messages, _ = files[language]
        missing = [k for k, _, _ in keys if k not in messages]
        extra = [k for k in messages if k not in en_messages]
        if missing or extra:
            raise CatalogueError(f"{path}: missing keys {missing}, unknown keys {extra}")
        parsed[language] = {}
        for key, arguments, is_plural in keys:
            value = messages[key]
            where = f"{path}: \"{key}\""
            names = {a["name"] for a in arguments}
            if is_plural:
                if not isinstance(value, dict) or set(value) != {"one", "other"} or \
                        not all(isinstance(v, str) for v in value.values()):
                    raise CatalogueError(f"{where}: a plural needs the texts \"one\" and \"other\"")
                one = pieces(value["one"], where)
                other = pieces(value["other"], where)
                if not placeholders(one) <= names or placeholders(other) != names:
                    raise CatalogueError(f"{where}: \"other\" must hold the count, \"one\" nothing else")
                parsed[language][key] = {"one": one, "other": other}
            else:
                if not isinstance(value, str):
                    raise CatalogueError(f"{where}: the value must be a text")
                template = pieces(value, where)
                if placeholders(template) != names:
                    raise CatalogueError(
                        f"{where}: placeholders {sorted(placeholders(template))}, expected {sorted(names)}")
                parsed[language][key] = template
    return keys, parsed


def literal(text):
    """A C++ string literal; non-ASCII bytes as octal escapes, so the source charset never matters."""
    out = ['"']
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "?":
            out.append("\\?")
        elif 0x20 <= byte < 0x7F:
            out.append(ch)
        else:
            out.append("\\%03o" % byte)
    out.append('"')
    return "".join(out)


def signature(key, arguments):
    params = ", ".join(f"{ARGUMENT_TYPES[a['type']]} {cpp_name(a['name'])}" for a in arguments)
    result = "std::string" if arguments else "std::string_view"
    return result, f"{cpp_name(key)}({params}) const"


def english_comment(template):
    def show(p):
        text = "".join(f"{{{x[1]}}}" if isinstance(x, tuple) else x for x in p)
        return text.replace("\r", "\\r").replace("\n", "\\n")
    if isinstance(template, dict):
        return f"one: \"{show(template['one'])}\", other: \"{show(template['other'])}\""
    return f"\"{show(template)}\""


def render_expression(template, types):
    parts = []
    for p in template:
        if isinstance(p, tuple):
            kind = types[p[1]]
            name = cpp_name(p[1])
            if kind == "integer":
                parts.append(f"std::string_view(detail::plainDigits({name}))")
            elif kind == "value":
                parts.append(f"std::string_view({name}.text())")
            elif kind == "count":
                parts.append("std::string_view(countText)")
            else:
                parts.append(name)
        else:
            parts.append(f"std::string_view({literal(p)})")
    if not parts:
        return "std::string()"
    return "detail::concat({" + ", ".join(parts) + "})"


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


HEADER = "// Generated from assets/l10n by cmake/generate_message_catalogue.py: do not edit.\n"


def generate(keys, parsed, out):
    os.makedirs(out, exist_ok=True)
    en = parsed[TEMPLATE_LANGUAGE]
    lines = [HEADER, "#pragma once", "#include <cstdint>", "#include <string>", "#include <string_view>", "",
             '#include "l10n/message_value.h"', "", "namespace halvex::l10n {", "",
             "// The message catalogue: one operation per key. Plain texts are constants; texts with",
             "// arguments and plurals are built when called. Get the current variant through",
             "// AppLocalizations::of(scope) or lookupAppLocalizations(locale).",
             "class AppLocalizations {",
             "public:",
             "  explicit AppLocalizations(std::string localeName) : localeName_(std::move(localeName)) {}",
             "  virtual ~AppLocalizations() = default;",
             "  AppLocalizations(const AppLocalizations&) = delete;",
             "  AppLocalizations& operator=(const AppLocalizations&) = delete;",
             "",
             "  // The variant's language: \"de\", \"en\", \"es\", \"fr\", \"it\", \"ru\" or \"zh\".",
             "  const std::string& localeName() const { return localeName_; }",
             "",
             "  // The current variant of a localisation scope; fails for a missing or empty scope.",
             "  static const AppLocalizations& of(const class LocalizationScope* scope);",
             ""]
    for key, arguments, _ in keys:
        result, sig = signature(key, arguments)
        lines.append(f"  // {english_comment(en[key])}")
        lines.append(f"  virtual {result} {sig} = 0;")
    lines += ["", "private:", "  std::string localeName_;", "};", "", "}  // namespace halvex::l10n", ""]
    write_if_changed(os.path.join(out, "app_localizations.h"), "\n".join(lines))

    lines = [HEADER, "#pragma once", '#include "l10n/app_localizations.h"', "", "namespace halvex::l10n {", ""]
    for language in LANGUAGES:
        lines.append(f"class {class_name(language)} final : public AppLocalizations {{")
        lines.append("public:")
        lines.append(f"  explicit {class_name(language)}(std::string localeName = \"{language}\")")
        lines.append("      : AppLocalizations(std::move(localeName)) {}")
        for key, arguments, _ in keys:
            result, sig = signature(key, arguments)
            lines.append(f"  {result} {sig} override;")
        lines += ["};", ""]
    lines += ["}  // namespace halvex::l10n", ""]
    write_if_changed(os.path.join(out, "app_localizations_variants.h"), "\n".join(lines))

    for language in LANGUAGES:
        cls = class_name(language)
        lines = [HEADER, '#include "l10n/app_localizations_variants.h"', '#include "l10n/message_rendering.h"', "",
                 "namespace halvex::l10n {", ""]
        for key, arguments, is_plural in keys:
            result, sig = signature(key, arguments)
            template = parsed[language][key]
            types = {a["name"]: a["type"] for a in arguments}
            lines.append(f"{result} {cls}::{sig} {{")
            if not arguments:
                lines.append(f"  return {literal(''.join(template))};")
            elif is_plural:
                count = cpp_name(arguments[0]["name"])
                count_text = f"  const std::string countText = detail::compactCount({count}, localeName());"
                if placeholders(template["one"]):
                    lines.append(count_text)
                lines.append(f"  if ({count} == 1) return {render_expression(template['one'], types)};")
                if not placeholders(template["one"]):
                    lines.append(count_text)
                lines.append(f"  return {render_expression(template['other'], types)};")
            else:
                lines.append(f"  return {render_expression(template, types)};")
            lines.append("}")
            lines.append("")
        lines += ["}  // namespace halvex::l10n", ""]
        write_if_changed(os.path.join(out, f"app_localizations_{language}.cpp"), "\n".join(lines))


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        keys, parsed = parse_catalogue(sys.argv[1])
    except (CatalogueError, json.JSONDecodeError, OSError) as error:
        print(f"message catalogue: {error}", file=sys.stderr)
        return 1
    generate(keys, parsed, sys.argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main())
