#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace halvex::test {

struct PdfWord {
  std::string text;
  double xMin, yMin, xMax, yMax;  // mm
};

// The words of a PDF with their boxes, as poppler's pdftotext finds them (points -> mm).
inline std::vector<PdfWord> pdfWordsOf(const std::string& pdf) {
  std::string command = "pdftotext -bbox '" + pdf + "' -";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  EXPECT_TRUE(pipe) << "pdftotext (poppler-utils) is needed";
  std::string html;
  std::array<char, 4096> buffer{};
  while (pipe && fgets(buffer.data(), buffer.size(), pipe.get())) html += buffer.data();
  static const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<PdfWord> words;
  const double mm = 25.4 / 72.0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back(PdfWord{(*it)[5].str(), std::stod((*it)[1]) * mm, std::stod((*it)[2]) * mm,
                            std::stod((*it)[3]) * mm, std::stod((*it)[4]) * mm});
  return words;
}

}  // namespace halvex::test
