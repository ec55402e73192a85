/*
 * Checks how a message template pairs its named placeholders with arguments and renders the
 * result. A table of cases gives the template, the arguments, the properties expected from them
 * and the final text; one parameterized test runs them all. Properties keep arguments exactly as
 * given, while rendering undoes doubled braces and escapes control characters. A separate test
 * renders one template from several threads at once.
 */
#include "shared/logging/message_template_impl.h"

#include <gtest/gtest.h>

namespace halvex::logging {
namespace {

struct TemplateCase {
  const char* what;
  std::string messageTemplate;
  std::vector<std::string> args;
  std::vector<MessageProperty> properties;
  std::string rendered;
};

// GoogleTest finds this overload through the argument's namespace and prints the description in
// place of the raw bytes.
void PrintTo(const TemplateCase& c, std::ostream* os) { *os << c.what; }

class MessageTemplateTest : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(MessageTemplateTest, CapturesAndRenders) {
  const auto& c = GetParam();
  MessageTemplateImpl t(c.messageTemplate, c.args);
  EXPECT_EQ(t.properties(), c.properties) << c.what;
  EXPECT_EQ(t.render(), c.rendered) << c.what;
  EXPECT_EQ(t.render(), c.rendered) << c.what << " (cached)";
}

// Names take arguments from left to right, but rendering uses the first property of that name:
// "{Name} and {Name}" with "first" and "second" stores both and shows "first and first". In these
// cases a name matches when each capital is followed by lower-case letters, so {Ok} does and {N}
// or {NAme} does not. A brace doubled on either side stops the match, takes no argument and loses
// one brace. The control-character case passes a length of 13 because its text holds a zero byte,
// where a plain C string would end.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageTemplateTest,
    ::testing::Values(
        TemplateCase{"two names, two arguments", "{Name} took {Duration} ms", {"Read", "12"},
                     {{"Name", "Read"}, {"Duration", "12"}}, "Read took 12 ms"},
        TemplateCase{"missing argument leaves the placeholder", "{Name} took {Duration} ms", {"Read"},
                     {{"Name", "Read"}}, "Read took {Duration} ms"},
        TemplateCase{"extra arguments are ignored", "{Name}", {"a", "b"}, {{"Name", "a"}}, "a"},
        TemplateCase{"no arguments: no properties, escapes still undone", "{{Name}} {Name}", {}, {},
                     "{Name} {Name}"},
        TemplateCase{"escaped name takes no argument; the unescaped text then matches", "{{Name}} {Other}",
                     {"x"}, {{"Other", "x"}}, "{Name} x"},
        TemplateCase{"escaped name before a real one", "{{Skip}} {Name}", {"v"}, {{"Name", "v"}}, "{Skip} v"},
        TemplateCase{"repeated name takes two arguments, both places show the first", "{Name} and {Name}",
                     {"first", "second"}, {{"Name", "first"}, {"Name", "second"}}, "first and first"},
        TemplateCase{"name inside literal braces and line breaks", "Device configuration: {\n{DeviceConfiguration}\n}",
                     {"a: 1"}, {{"DeviceConfiguration", "a: 1"}}, "Device configuration: {\na: 1\n}"},
        TemplateCase{"non-matching names are left as they stand", "{name} {NAme} {N} {Ok} {Name1} {Na_me}",
                     {"x"}, {{"Ok", "x"}}, "{name} {NAme} {N} x {Name1} {Na_me}"},
        TemplateCase{"multi-word names", "{NumberOfDataPoints} points", {"3"}, {{"NumberOfDataPoints", "3"}},
                     "3 points"},
        TemplateCase{"closing brace doubled only", "{Name}} {Id}", {"a"}, {{"Id", "a"}}, "{Name} a"},
        TemplateCase{"opening brace doubled only", "{{Name} {Id}", {"a"}, {{"Id", "a"}}, "{Name} a"},
        TemplateCase{"triple braces", "{{{Name}}}", {"a"}, {}, "{{Name}}"},
        TemplateCase{"unclosed brace", "{Name", {"a"}, {}, "{Name"},
        // Quoted outside texts cannot start a forged entry; the properties keep the text as given.
        TemplateCase{"line break in an argument is followed by a tab", "Profile {Name} loaded",
                     {"X\n2026-01-01T00:00:00.000Z : ERROR : Forged : entry"},
                     {{"Name", "X\n2026-01-01T00:00:00.000Z : ERROR : Forged : entry"}},
                     "Profile X\n\t2026-01-01T00:00:00.000Z : ERROR : Forged : entry loaded"},
        TemplateCase{"other control characters are escaped", "{Name}", {std::string("a\rb\0c\x1B[2Jd\x7F\te", 13)},
                     {{"Name", std::string("a\rb\0c\x1B[2Jd\x7F\te", 13)}}, "a\\rb\\0c\\x1B[2Jd\\x7F\te"},
        TemplateCase{"text outside ASCII is kept", "{Name}", {"Gr\xC3\xBC\xC3\x9F"}, {{"Name", "Gr\xC3\xBC\xC3\x9F"}},
                     "Gr\xC3\xBC\xC3\x9F"}));

TEST(MessageTemplateTest, RendersConsistentlyFromSeveralThreads) {
  MessageTemplateImpl t("{Name} {Value}", {"a", "b"});
  std::vector<std::thread> threads;
  std::vector<std::string> results(8);
  // Nothing has rendered the template yet, so the threads compete for the first, uncached render.
  // The results are sized beforehand and each thread writes its own element, with the index
  // captured by value.
  for (size_t i = 0; i < results.size(); ++i) threads.emplace_back([&, i] { results[i] = t.render(); });
  for (auto& th : threads) th.join();
  for (const auto& r : results) EXPECT_EQ(r, "a b");
}

}  // namespace
}  // namespace halvex::logging
