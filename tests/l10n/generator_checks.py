#!/usr/bin/env python3
"""The catalogue generator refuses broken language files, naming the file and key.

Usage: generator_checks.py <generator script>
"""
import json
import os
import subprocess
import sys
import tempfile

LANGUAGES = ["de", "en", "es", "fr", "it", "ru", "zh"]


def valid_files():
    english = {
        "@@locale": "en",
        "title": "Title",
        "greeting": "Hello {name}, {count} new",
        "@greeting": {"arguments": [{"name": "name", "type": "text"}, {"name": "count", "type": "integer"}]},
        "reports": {"one": "1 report", "other": "{count} reports"},
        "@reports": {"arguments": [{"name": "count", "type": "count"}]},
        "delete": "Delete",
    }
    files = {"en": english}
    for language in LANGUAGES:
        if language != "en":
            files[language] = {
                "@@locale": language,
                "title": "T " + language,
                "greeting": "{count} new for {name}",
                "reports": {"one": "one report", "other": "{count} reports " + language},
                "delete": "D",
                "@delete": {"writtenByUs": True},
            }
    return files


def broken(change):
    files = valid_files()
    change(files)
    return files


CASES = [
    ("missing key", broken(lambda f: f["de"].pop("title")), "app_de.json: missing keys ['title']"),
    ("unknown key", broken(lambda f: f["fr"].update({"extra": "x"})), "unknown keys ['extra']"),
    ("placeholder misspelt", broken(lambda f: f["fr"].update({"greeting": "{count} new for {nmae}"})),
     "app_fr.json: \"greeting\": placeholders"),
    ("placeholder missing", broken(lambda f: f["it"].update({"greeting": "{count} new"})), "\"greeting\": placeholders"),
    ("stray brace", broken(lambda f: f["it"].update({"title": "T {"})), "a brace that is no placeholder"),
    ("plural without other", broken(lambda f: f["ru"].update({"reports": {"one": "x"}})), "a plural needs"),
    ("plural other without count", broken(lambda f: f["zh"].update({"reports": {"one": "x", "other": "y"}})),
     "\"other\" must hold the count"),
    ("plain text given as plural", broken(lambda f: f["es"].update({"title": {"one": "a", "other": "b"}})),
     "the value must be a text"),
    ("unknown note", broken(lambda f: f["de"].update({"@title": {"translatedBy": "x"}})), "unknown fields"),
    ("arguments outside English", broken(lambda f: f["de"].update({"@title": {"arguments": []}})), "unknown fields"),
    ("bad argument type", broken(lambda f: f["en"].update({"@greeting": {"arguments": [
        {"name": "name", "type": "string"}, {"name": "count", "type": "integer"}]}})), "bad argument"),
    ("wrong locale", broken(lambda f: f["zh"].update({"@@locale": "cn"})), "\"@@locale\" must be \"zh\""),
    ("note without text", broken(lambda f: f["es"].update({"@gone": {"writtenByUs": True}})), "notes on \"gone\""),
]


def run(generator, files):
    with tempfile.TemporaryDirectory() as folder:
        for language, content in files.items():
            with open(os.path.join(folder, f"app_{language}.json"), "w", encoding="utf-8") as f:
                json.dump(content, f)
        out = os.path.join(folder, "out")
        result = subprocess.run([sys.executable, generator, folder, out], capture_output=True, text=True)
        generated = {}
        if os.path.isdir(out):
            for name in os.listdir(out):
                with open(os.path.join(out, name), encoding="utf-8") as f:
                    generated[name] = f.read()
        return result, generated


def main():
    generator = sys.argv[1]
    failures = 0
    result, generated = run(generator, valid_files())
    ok = result.returncode == 0 and "virtual std::string greeting(std::string_view name, std::int64_t count) const = 0;" \
        in generated.get("app_localizations.h", "") and "delete_()" in generated.get("app_localizations.h", "")
    if not ok:
        failures += 1
        print(f"FAIL valid files: rc={result.returncode} {result.stderr}")
    for name, files, expected in CASES:
        result, _ = run(generator, files)
        if result.returncode == 0 or expected not in result.stderr:
            failures += 1
            print(f"FAIL {name}: rc={result.returncode}, stderr={result.stderr.strip()!r}, expected {expected!r}")
    print(f"{len(CASES) + 1 - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
