/*
 * Draws the title page: the frame, then centred lines at fractions of the screen height, so that
 * the layout follows the display's size. One of the lines is worded by noticeline from the scene's
 * object count.
 */
#include "pages/intropage.h"

#include <cctype>
#include <string>

#include "pages/borderA.h"

namespace demo3d {

namespace {

// "Nineteen objects in flight - ...": the notice names how many fly, in words.
std::string noticeline(int n) {
    static const char* const kUnits[20] = {
        "zero", "one",    "two",    "three",    "four",     "five",    "six",     "seven",     "eight",    "nine",
        "ten",  "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    // The first two are never read, since numbers below 20 take kUnits; they keep the index equal
    // to the tens digit.
    static const char* const kTens[10] = {"",      "",      "twenty",  "thirty", "forty",
                                          "fifty", "sixty", "seventy", "eighty", "ninety"};
    std::string words;
    if (n >= 0 && n < 20) {
        words = kUnits[n];
    } else if (n >= 20 && n < 100) {
        // 42 gives "forty-two", and 40 just "forty", without a "-zero".
        words = kTens[n / 10];
        if (n % 10 != 0) words += std::string("-") + kUnits[n % 10];
    } else {
        words = std::to_string(n);
    }
    // A number left in digits passes through toupper unchanged. The inner cast matters because
    // toupper is undefined for a negative char.
    words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
    return words + (n == 1 ? " object in flight - any key brings it to rest"
                           : " objects in flight - any key brings them to rest");
}

}  // namespace

void intropage(display::Graphics& g, const Scene& scene) {
    borderA(g, scene);
    g.setcolor(11);
    g.settextstyle(0, 0, 0);
    g.settextjustify(1, 1);
    const int x = scene.maxx / 2;
    g.outtextxy(x, scene.maxy / 5, "THREE DIMENSIONAL GRAPHIC ANIMATION DEMO");
    g.setcolor(9);
    g.outtextxy(x, scene.maxy / 3, "by");
    // The cast drops the fraction: with maxy 349 this line stands at 129, below "by" at 116.
    g.outtextxy(x, static_cast<int>(static_cast<double>(scene.maxy) / 2.7), "Quorvane Software");
    g.setcolor(11);
    g.outtextxy(x, static_cast<int>(static_cast<double>(scene.maxy) / double{1.5f}),
                noticeline(scene.numobjects).c_str());
    g.setcolor(12);
    g.outtextxy(x, static_cast<int>(static_cast<double>(scene.maxy) / 1.3), "Press any key to begin");
}

}  // namespace demo3d
