#pragma once
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace halvex::test {

struct PdfWord {
  std::string text;
  double xMin, yMin, xMax, yMax;  // mm
};

namespace pdf_words_detail {
// The number of attribute `name` in one <word ...> tag, signed and with an exponent if it has them:
// a glyph whose box reaches above the page's edge has a yMin below 0.
inline std::optional<double> attribute(const std::string& tag, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = tag.find(key);
  if (at == std::string::npos) return std::nullopt;
  const char* start = tag.c_str() + at + key.size();
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  if (end == start || *end != '"') return std::nullopt;
  return value;
}
inline std::string unescaped(std::string text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : kEntities)
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::string(entity).size(), plain);
  return text;
}
}  // namespace pdf_words_detail

// The words of pdftotext's -bbox page (points -> mm).
inline std::vector<PdfWord> pdfWordsOfBboxPage(const std::string& html) {
  using namespace pdf_words_detail;
  std::vector<PdfWord> words;
  const double mm = 25.4 / 72.0;
  for (size_t open = html.find("<word "); open != std::string::npos; open = html.find("<word ", open + 1)) {
    const size_t tagEnd = html.find('>', open);
    const size_t close = html.find("</word>", tagEnd);
    if (tagEnd == std::string::npos || close == std::string::npos) break;
    const std::string tag = html.substr(open, tagEnd - open);
    const auto xMin = attribute(tag, "xMin"), yMin = attribute(tag, "yMin"), xMax = attribute(tag, "xMax"),
               yMax = attribute(tag, "yMax");
    EXPECT_TRUE(xMin && yMin && xMax && yMax) << "a word without its box: " << tag;
    if (!xMin || !yMin || !xMax || !yMax) continue;
    words.push_back(PdfWord{unescaped(html.substr(tagEnd + 1, close - tagEnd - 1)), *xMin * mm, *yMin * mm,
                            *xMax * mm, *yMax * mm});
  }
  return words;
}

// The words of a PDF with their boxes, as poppler's pdftotext finds them.
inline std::vector<PdfWord> pdfWordsOf(const std::string& pdf) {
  QProcess pdftotext;
  pdftotext.start("pdftotext", {"-bbox", QString::fromStdString(pdf), "-"});
  const bool ran = pdftotext.waitForFinished(60000) && pdftotext.exitStatus() == QProcess::NormalExit &&
                   pdftotext.exitCode() == 0;
  EXPECT_TRUE(ran) << "pdftotext (poppler-utils) is needed: " << pdftotext.readAllStandardError().toStdString();
  return pdfWordsOfBboxPage(pdftotext.readAllStandardOutput().toStdString());
}

// The lines of a PDF, top to bottom, each its words left to right joined by a blank. Words belong
// to one line when their boxes overlap in height: a glyph taken from another font than its
// neighbours sits a little higher or lower.
inline std::vector<std::string> pdfLinesOf(const std::vector<PdfWord>& words) {
  std::vector<PdfWord> sorted = words;
  std::sort(sorted.begin(), sorted.end(), [](const PdfWord& a, const PdfWord& b) { return a.yMin < b.yMin; });
  std::vector<std::vector<PdfWord>> lines;
  double lineBottom = 0;
  for (const auto& word : sorted) {
    const double middle = (word.yMin + word.yMax) / 2;
    if (lines.empty() || middle > lineBottom) {
      lines.emplace_back();
      lineBottom = word.yMax;
    }
    lines.back().push_back(word);
  }
  std::vector<std::string> texts;
  for (auto& line : lines) {
    std::sort(line.begin(), line.end(), [](const PdfWord& a, const PdfWord& b) { return a.xMin < b.xMin; });
    std::string text;
    for (const auto& word : line) text += (text.empty() ? "" : " ") + word.text;
    texts.push_back(std::move(text));
  }
  return texts;
}

}  // namespace halvex::test
