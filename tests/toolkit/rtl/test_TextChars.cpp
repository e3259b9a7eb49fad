// Text as the screen shows it: UTF-8 as its characters, the bytes of 8-bit text (files older
// versions and other editors left) as their Windows-1252 characters.
#include <gtest/gtest.h>

#include "TextChars.h"

TEST(ShownText, UnicodeShowsAsItIsAndEightBitTextAsWindows1252) {
  const struct {
    const char* What;
    std::string Bytes;
    std::u16string Shown;
  } cases[] = {
      {"plain", "Sun", u"Sun"},
      {"UTF-8", "Z\xC3\xBCrich 20\xC2\xB0 \xE2\x80\x9C\xF0\x9F\x98\x80", u"Z\u00FCrich 20\u00B0 \u201C\U0001F600"},
      {"Latin-1 letters", "Z\xFCrich G\xE4rtchen 20\xB0", u"Z\u00FCrich G\u00E4rtchen 20\u00B0"},
      {"the code page's own characters", "\x93strong\x94 \x80\x85\x96\x99\x9F",
       u"\u201Cstrong\u201D \u20AC\u2026\u2013\u2122\u0178"},
      {"bytes the code page leaves empty", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
      {"8-bit text beside UTF-8", "\xC3\xBC\xFC", u"\u00FC\u00FC"},
      {"a cut sequence", "a\xE2\x80", u"a\u00E2\u20AC"},
      {"nothing", "", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(ShownTextUnits(c.Bytes), c.Shown);
  }
}
