// The title page, the closing page and their frame, on both screens.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pages/borderA.h"
#include "pages/finalpage.h"
#include "pages/intropage.h"
#include "tests/support/testhost.h"

namespace demo3d {
namespace {

struct Seen {
    std::string text;
    long centreX, centreY;
    int color;
};

// The texts of a page as centred points.
std::vector<Seen> textsOf(const display::Framebuffer& fb) {
    std::vector<Seen> texts;
    for (const display::TextRun& t : fb.texts()) {
        // Characters are 8 by 8 pixels, so half a text is 4 pixels a character. "Press any key to
        // begin" has 22 characters, so a left edge of 231 gives 231 + 88 = 319.
        texts.push_back({t.text, static_cast<long>(t.left + 4 * static_cast<long>(t.text.size())),
                         static_cast<long>(t.top + 4), t.color});
    }
    return texts;
}

// maxy is the last row, not the number of rows: 479 for 480 rows, 349 for 350.
struct Screen {
    bool ega;
    int maxy;
};
// The order matters: the tables of expected rows below are indexed by the same s, VGA first and
// EGA second.
const Screen kScreens[] = {{false, 479}, {true, 349}};

TEST(TitlePage, TextsAtTheirRowsOnBothScreens) {
    // The EGA rows are the VGA rows scaled by 349 / 479 and rounded: 159 gives 115.8, so 116.
    const long rows[2][5] = {{95, 159, 177, 319, 368}, {69, 116, 129, 232, 268}};
    const int colors[5] = {11, 9, 9, 11, 12};
    for (int s = 0; s < 2; ++s) {
        Program p = testing::startedProgram(kScreens[s].ega);
        ASSERT_EQ(p.scene.maxy, kScreens[s].maxy);
        intropage(p.graphics, p.scene);
        const std::vector<Seen> texts = textsOf(*p.screen());
        // Stops the test here on a wrong count, because the lines below index the texts without a
        // check. The fourth text depends on the number of objects and has its own test.
        ASSERT_EQ(texts.size(), 5u);
        EXPECT_EQ(texts[0].text, "THREE DIMENSIONAL GRAPHIC ANIMATION DEMO");
        EXPECT_EQ(texts[1].text, "by");
        EXPECT_EQ(texts[2].text, "Quorvane Software");
        EXPECT_EQ(texts[4].text, "Press any key to begin");
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(texts[i].centreX, 319) << i;
            EXPECT_EQ(texts[i].centreY, rows[s][i]) << "text " << i + 1 << " ega " << kScreens[s].ega;
            EXPECT_EQ(texts[i].color, colors[i]) << i;
        }
    }
}

// The counts cover the singular with its "it", a teen, a single digit, a round ten and the
// hyphenated numbers on either side of the twenties.
TEST(TitlePage, NoticeNamesTheObjectsInWords) {
    struct Case {
        int objects;
        const char* notice;
    };
    const Case cases[] = {
        {19, "Nineteen objects in flight - any key brings them to rest"},
        {1, "One object in flight - any key brings it to rest"},
        {7, "Seven objects in flight - any key brings them to rest"},
        {20, "Twenty objects in flight - any key brings them to rest"},
        {21, "Twenty-one objects in flight - any key brings them to rest"},
        {29, "Twenty-nine objects in flight - any key brings them to rest"},
    };
    for (const Case& c : cases) {
        Program p = testing::startedProgram();
        // Set before the page is drawn, since the notice is worded from the count the scene holds
        // at that moment.
        p.scene.numobjects = static_cast<std::int16_t>(c.objects);
        intropage(p.graphics, p.scene);
        const std::vector<Seen> texts = textsOf(*p.screen());
        ASSERT_EQ(texts.size(), 5u);
        EXPECT_EQ(texts[3].text, c.notice);
        EXPECT_EQ(texts[3].centreX, 319) << c.objects;
    }
}

TEST(Border, BandBetweenTwoOutlines) {
    for (const Screen& s : kScreens) {
        Program p = testing::startedProgram(s.ega);
        // Something inside the inner outline before the frame: it must survive.
        p.graphics.putpixel(9, 9, 4);
        // Column 630 is 639 - 9, the last one inside the inner outline at 631, so a band one pixel
        // too wide would overwrite it.
        p.graphics.putpixel(630, 200, 4);
        borderA(p.graphics, p.scene);
        const display::Framebuffer& fb = *p.screen();
        const int mx = 639, my = s.maxy;
        struct P {
            int x, y, color;
        };
        // From the edge inwards: the outer outline at 0 in colour 15, the band from 1 to 7 in
        // colour 1, the inner outline at 8 in colour 15, and from 9 on whatever was there before.
        const P expect[] = {{0, 0, 15},           {mx, 0, 15}, {0, my, 15},   {mx, my, 15},        {8, 8, 15},
                            {mx - 8, my - 8, 15}, {1, 1, 1},   {7, 7, 1},     {mx - 1, my - 1, 1}, {320, 4, 1},
                            {4, 200, 1},          {9, 9, 4},   {630, 200, 4}, {10, 10, 0},         {mx - 9, my - 9, 0}};
        for (const P& p : expect) EXPECT_EQ(fb.at(p.x, p.y), p.color) << p.x << "," << p.y;
        // Inside the inner outline nothing but what was there.
        long lit = 0;
        // Counts every lit pixel inside, so a stray one that the sample points miss still shows.
        // The two expected are those put there before the frame.
        for (int y = 9; y <= my - 9; ++y)
            for (int x = 9; x <= mx - 9; ++x) lit += fb.at(x, y) != 0;
        EXPECT_EQ(lit, 2);
    }
}

TEST(FinalPage, TextsAtTheirRowsOnBothScreens) {
    // Index 0 is the heading, 1 to 10 the body and 11 to 13 the closing lines. Body lines are 23
    // rows apart on VGA and 17 on EGA.
    const long rows[2][14] = {{53, 99, 122, 145, 168, 191, 214, 237, 260, 283, 306, 352, 375, 398},
                              {47, 81, 98, 115, 132, 149, 166, 183, 200, 217, 234, 268, 285, 302}};
    const int ruleRow[2] = {76, 64};
    for (int s = 0; s < 2; ++s) {
        Program p = testing::startedProgram(kScreens[s].ega);
        // The last animation frame: nothing of it may survive.
        p.graphics.setcolor(14);
        p.graphics.line(0, 0, 639, kScreens[s].maxy);
        finalpage(p.graphics, p.scene);
        const std::vector<Seen> texts = textsOf(*p.screen());
        // A reference into the program's own screen, so it is good only while p lives. Pixels lie
        // row by row, 640 to a row.
        const std::vector<std::uint8_t>& pixels = p.screen()->pixels();
        ASSERT_EQ(texts.size(), 14u);
        EXPECT_EQ(texts[0].text, "MARKETING ANNOUNCEMENT");
        for (int i = 0; i < 14; ++i) {
            EXPECT_EQ(texts[i].centreX, 319) << i;
            EXPECT_EQ(texts[i].centreY, rows[s][i]) << "text " << i << " ega " << kScreens[s].ega;
            EXPECT_EQ(texts[i].color, i == 0 ? 11 : i <= 10 ? 11 : 12) << i;
        }
        const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * 640 + x]; };
        // The rule under the heading is 101 pixels long, 50 on each side of 319. The dark pixels
        // at 268 and 370 fix both ends.
        for (int x = 269; x <= 369; ++x) EXPECT_EQ(at(x, ruleRow[s]), 9) << x;
        EXPECT_EQ(at(268, ruleRow[s]), 0);
        EXPECT_EQ(at(370, ruleRow[s]), 0);
        EXPECT_EQ(at(100, 100 * kScreens[s].maxy / 639), 0);  // the old line is gone
        // Colour 1 here is the band of the border, so the closing page must draw its frame again
        // after clearing.
        EXPECT_EQ(at(1, 1), 1);
    }
}

// Blanks count towards the width when a line is centred. With equal lengths all body lines start
// in one column: 48 characters are 384 pixels, so the left edge is 319 - 192 = 127. Trimming a
// line would shift it against the others.
TEST(FinalPage, LinesAreCentredWithTheirBlanks) {
    for (const char* line : kBodyLines) EXPECT_EQ(std::strlen(line), 48u) << line;
    for (const char* line : kMakerLines) EXPECT_EQ(std::strlen(line), 22u) << line;
    EXPECT_EQ(std::string(kBodyLines[0]).substr(0, 4), "    ");
    // The last body line has 29 characters before its padding, and 29 + 19 = 48.
    EXPECT_EQ(std::string(kBodyLines[9]).substr(29), std::string(19, ' '));
}

}  // namespace
}  // namespace demo3d
