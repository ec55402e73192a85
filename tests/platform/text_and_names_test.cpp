/*
 * Checks the conversions that carry text, raw bytes and error codes between Linux and Windows
 * conventions. The lossy UTF-8 and UTF-16 pair replaces broken input, while the byte pair escapes
 * it so that the original comes back. File name escaping is tested in both directions, and the
 * error code mapping in one.
 */
#include <gtest/gtest.h>

#include "platform/utf16.h"
#include "platform/win32_errors.h"
#include "platform/xdg_dirs.h"

namespace halvex::platform {
namespace {

TEST(Utf16Test, ConvertsBothWaysAndReplacesBrokenSequences) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  // The literal is split before the e because a hex escape takes in all hex digits that follow,
  // and e is one.
  for (const Case& c : {Case{"", u""}, Case{"COM=3", u"COM=3"}, Case{"Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe"},
                        Case{"\xE2\x82\xAC", u"\u20AC"}, Case{"\xF0\x9F\x98\x80", u"\U0001F600"}}) {
    EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    EXPECT_EQ(utf16ToUtf8(c.utf16.c_str()), c.utf8);
  }
  // Broken input gives one U+FFFD per byte here, so the two bytes of the cut sequence below yield
  // two.
  EXPECT_EQ(utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");  // cut short
  EXPECT_EQ(utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong
  // A high surrogate without its partner has no UTF-8 form and becomes the three bytes of U+FFFD.
  EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(utf16ToUtf8(static_cast<const char16_t*>(nullptr)), "");
}

// Arguments and paths are bytes on Linux: any bytes cross the UTF-16 exports and come back as they were.
TEST(Utf16Test, BytesRoundTripThroughUtf16WithEscapes) {
  // The last entry is the three-byte encoding of U+DC80, which is also the escape for byte 0x80.
  // It must be escaped byte by byte, or the way back would return a single byte.
  for (const std::string& bytes : {std::string(""), std::string("plain"), std::string("Gr\xC3\xBC\xC3\x9F" "e"),
                                  std::string("\xFF\xFE"), std::string("a\xE2\x82" "b"), std::string("\xC0\xAF"),
                                  std::string("\xED\xA0\x80"), std::string("\xF0\x9F\x98\x80\x80"),
                                  std::string("\xED\xB2\x80")}) {
    EXPECT_EQ(utf16ToBytes(bytesToUtf16(bytes)), bytes);
    EXPECT_EQ(utf16ToBytes(bytesToUtf16(bytes).c_str()), bytes);
  }
  // An undecodable byte is added to 0xDC00, so 0xFF becomes the lone surrogate 0xDCFF.
  EXPECT_EQ(bytesToUtf16("a\xFF"), u"a\xDCFF");
  EXPECT_EQ(bytesToUtf16("\xC3\xBC"), u"\u00FC");  // valid text stays text
}

// The percent sign is escaped too: otherwise the text a%2Fb would get the same name as a/b. The
// names . and .. are escaped because they would refer to folders.
TEST(EscapeFileNameTest, EveryTextGetsItsOwnNameInsideTheFolder) {
  struct Case {
    std::string text;
    std::string name;
  };
  for (const Case& c : {Case{"Halvex", "Halvex"}, Case{"a/b", "a%2Fb"}, Case{"..", "%2E%2E"}, Case{".", "%2E"},
                        Case{"HOST\\user", "HOST%5Cuser"}, Case{"50%", "50%25"}, Case{"a b", "a%20b"}}) {
    EXPECT_EQ(escapeFileName(c.text), c.name);
    EXPECT_EQ(unescapeFileName(c.name), c.text);
  }
  EXPECT_NE(escapeFileName("a/b"), escapeFileName("a_b"));
}

// Zero stays success, a plain code is placed under 0x80070000, so 5 gives 0x80070005, and a value
// already in that form passes through unchanged.
TEST(Win32ErrorsTest, HresultFromWin32) {
  EXPECT_EQ(hresultFromWin32(0), 0u);
  EXPECT_EQ(hresultFromWin32(2), 0x80070002u);
  EXPECT_EQ(hresultFromWin32(5), 0x80070005u);
  EXPECT_EQ(hresultFromWin32(0x80070005u), 0x80070005u);
}

}  // namespace
}  // namespace halvex::platform
