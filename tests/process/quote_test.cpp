// Text from outside in messages: shown as it is when it is printable, in the
// shell's $'...' form when it is not, one line, and shortened when huge.
#include "process/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace demo3d::process {
namespace {

TEST(Quote, ControlCharactersAreEscapedAndPrintableTextStays) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"plain/name.png", "plain/name.png"},
        {"with space and 'quote'", "with space and 'quote'"},
        {"caf\xc3\xa9 \xe2\x96\x80", "caf\xc3\xa9 \xe2\x96\x80"},  // UTF-8 stays
        {"/x/\x1b]0;title\a\x1b[2J.png", "$'/x/\\e]0;title\\x07\\e[2J.png'"},
        {"two\nlines", "$'two\\nlines'"},
        {"tab\there", "$'tab\\there'"},
        {"it's\r", "$'it\\'s\\r'"},
        {"back\\slash\x7f", "$'back\\\\slash\\x7f'"},
        {"c1 \xc2\x9b"
         "31m",
         "$'c1 \\xc2\\x9b31m'"},                // a C1 control in UTF-8
        {"bad \xff\xc3", "$'bad \\xff\\xc3'"},  // no valid character
        {"overlong \xc0\xaf", "$'overlong \\xc0\\xaf'"},
        // No lead byte from 0xF5 up starts a character, whatever follows it.
        {"\xff\x80\x80", "$'\\xff\\x80\\x80'"},
        {"\xf5\x80\x80\x80", "$'\\xf5\\x80\\x80\\x80'"},
        {"\xf8\x88\x80\x80\x80", "$'\\xf8\\x88\\x80\\x80\\x80'"},
        {"beyond \xf4\x90\x80\x80", "$'beyond \\xf4\\x90\\x80\\x80'"},
        {"surrogate \xed\xa0\x80", "$'surrogate \\xed\\xa0\\x80'"},
        {"cut \xe2\x96", "$'cut \\xe2\\x96'"},
        {"\xf0\x9f\x98\x80 stays", "\xf0\x9f\x98\x80 stays"},
        {std::string("nul\0in", 6), "$'nul\\x00in'"},
    };
    for (const Case& c : cases) EXPECT_EQ(quote(c.text), c.shown) << c.shown;
}

TEST(Quote, AHugeValueIsShortenedToWholeCharacters) {
    const std::string huge = std::string(150, 'a') + std::string(10000, 'b') + "\xc3\xa9" + std::string(70, 'c');
    const std::string shown = quote(huge);
    EXPECT_LE(shown.size(), kQuoteLimit + 3);
    EXPECT_EQ(shown.substr(0, 133), std::string(133, 'a'));
    EXPECT_NE(shown.find("..."), std::string::npos);
    EXPECT_EQ(shown.substr(shown.size() - 69), "..." + std::string(66, 'c'));
    EXPECT_EQ(quote(std::string(kQuoteLimit, 'x')), std::string(kQuoteLimit, 'x'));
    // Cut inside a two-byte character: the character goes whole or not at all.
    std::string mixed;
    for (int i = 0; i < 500; ++i) mixed += "\xc3\xa9";
    EXPECT_EQ(quote(mixed).find('$'), std::string::npos) << quote(mixed);
}

}  // namespace
}  // namespace demo3d::process
