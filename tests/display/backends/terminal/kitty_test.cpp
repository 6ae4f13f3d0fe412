// Kitty images: what is sent decodes to the picture, in chunks the protocol
// allows, and the edits that follow bring the image kitty holds to the screen.
#include "display/backends/terminal/kitty.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "display/framebuffer.h"
#include "display/graphics.h"

namespace demo3d::display::term {
namespace {

// Each character adds six bits at the low end of `bits`, and a byte is taken from the top of the
// `have` waiting bits as soon as there are eight. "TWFu" leaves 4, 2 and then 0 bits waiting as it
// yields "Man". Bits left over at the end are dropped, which is right for padded input.
std::string unbase64(const std::string& in) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int have = 0;
    for (char c : in) {
        const std::size_t v = digits.find(c);
        if (v == std::string::npos) continue;  // padding
        // Old bits are never cleared: they shift out of the top of the unsigned value, and the
        // mask below keeps them out of the output.
        bits = (bits << 6) | static_cast<unsigned>(v);
        have += 6;
        if (have >= 8) {
            have -= 8;
            out.push_back(static_cast<char>(bits >> have & 0xFF));
        }
    }
    return out;
}

TEST(Kitty, PayloadIsThePictureCompressed) {
    std::vector<std::uint8_t> rgb(40 * 30 * 3);
    // The values repeat every 251 bytes, which divides evenly into neither pixels nor rows, so a
    // shifted row or swapped channels would not compare equal.
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 % 251);
    std::string out;
    encodeKittyImage(rgb.data(), 40, 30, 8, 4, out);
    std::string payload;
    // Joins the payloads of all the chunks before decoding, since the compressed stream runs on
    // across them. The search resumes at each terminator, so no command is read twice.
    for (std::size_t at = 0; (at = out.find("\x1b_G", at)) != std::string::npos;) {
        const std::size_t semi = out.find(';', at), end = out.find("\x1b\\", at);
        payload += out.substr(semi + 1, end - semi - 1);
        at = end;
    }
    const std::string packed = unbase64(payload);
    std::vector<std::uint8_t> back(rgb.size());
    // Goes in as the room in `back` and comes out as the bytes written. Too much data fails the
    // uncompress call, too little fails the size check after it.
    uLongf size = back.size();
    ASSERT_EQ(uncompress(back.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()), Z_OK);
    EXPECT_EQ(size, rgb.size());
    EXPECT_EQ(back, rgb);
}

TEST(Kitty, ChunksAreBoundedAndOnlyTheFirstHasTheKeys) {
    // Noise compresses badly: several chunks.
    std::vector<std::uint8_t> rgb(64 * 64 * 3);
    unsigned s = 1;
    // Takes bits from 16 up, because the low bits of such a generator repeat after a short period
    // and would compress well.
    for (auto& b : rgb) b = static_cast<std::uint8_t>((s = s * 1103515245 + 12345) >> 16);
    std::string out;
    encodeKittyImage(rgb.data(), 64, 64, 20, 10, out);
    std::vector<std::string> chunks;
    for (std::size_t at = 0; (at = out.find("\x1b_G", at)) != std::string::npos;) {
        const std::size_t end = out.find("\x1b\\", at);
        ASSERT_NE(end, std::string::npos);
        // Skips the three bytes of the introducer, leaving the keys, a semicolon and the payload.
        chunks.push_back(out.substr(at + 3, end - at - 3));
        at = end;
    }
    // With a single chunk the checks on later chunks below would pass without testing anything.
    ASSERT_GT(chunks.size(), 1u);
    EXPECT_EQ(chunks.front().rfind("a=T,f=24,o=z,", 0), 0u);
    EXPECT_NE(chunks.front().find("s=64,v=64,c=20,r=10"), std::string::npos);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const std::size_t semi = chunks[i].find(';');
        // 4096 is the protocol's limit for the encoded payload alone; the keys before the
        // semicolon do not count.
        EXPECT_LE(chunks[i].size() - semi - 1, 4096u);
        const bool last = i + 1 == chunks.size();
        // m=1 says that more chunks follow and m=0 closes the image, so exactly the last one may
        // carry m=0.
        EXPECT_NE(chunks[i].find(last ? "m=0;" : "m=1;"), std::string::npos) << i;
        if (i > 0) {
            EXPECT_EQ(chunks[i].rfind("m=", 0), 0u);
        }
    }
}

// The image as kitty holds it, from the commands: a=T replaces it, a=f,r=1
// replaces a rectangle of it.
struct KittyImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    int images = 0, edits = 0;

    // Applies the commands in `out` to the held image. Keys and payload gather over chunks until
    // one without m=1, then the pixels are unpacked and used. Both are local, so a picture must be
    // complete within one call. A failed assertion leaves only this method, and the caller goes
    // on.
    void run(const std::string& out) {
        std::map<std::string, int> keys;
        std::string payload;
        for (std::size_t at = 0; (at = out.find("\x1b_G", at)) != std::string::npos;) {
            // A command without a payload has no semicolon of its own; the one found would belong
            // to a later command, so the head is cut at the terminator.
            const std::size_t end = out.find("\x1b\\", at), semi = std::min(out.find(';', at), end);
            ASSERT_NE(end, std::string::npos);
            const std::string head = out.substr(at + 3, semi - at - 3);
            at = end;
            if (head == "a=d,q=2") continue;  // delete all
            std::string action;
            for (std::size_t k = 0; k < head.size();) {
                const std::size_t comma = std::min(head.find(',', k), head.size()), eq = head.find('=', k);
                const std::string name = head.substr(k, eq - k), value = head.substr(eq + 1, comma - eq - 1);
                if (name == "a")
                    action = value;
                else if (name != "m" && name != "o" && name != "f" && name != "q" && name != "C")
                    keys[name] = std::stoi(value);
                k = comma + 1;
            }
            // Later chunks name no action, so the one from the first chunk stays in force.
            if (!action.empty()) keys["a"] = action == "T" ? 1 : action == "f" ? 2 : 0;
            // Decoded chunk by chunk, so each chunk but the last must hold whole groups of four
            // characters or bits would be lost at the seam.
            payload += unbase64(out.substr(semi + 1, end - semi - 1));
            if (head.find("m=1") != std::string::npos) continue;
            const int w = keys["s"], h = keys["v"];
            std::vector<std::uint8_t> data(static_cast<std::size_t>(w) * h * 3);
            uLongf size = data.size();
            ASSERT_EQ(uncompress(data.data(), &size, reinterpret_cast<const Bytef*>(payload.data()), payload.size()),
                      Z_OK);
            ASSERT_EQ(size, data.size());
            payload.clear();
            if (keys["a"] == 1) {
                ++images;
                width = w, height = h, rgb = data;
            } else {
                ASSERT_EQ(keys["a"], 2) << "an action other than a=T and a=f";
                ASSERT_EQ(keys["r"], 1) << "an edit of another frame";
                ++edits;
                // Keys that were not sent read as 0 from the map, which puts the edit at the left
                // or top edge.
                const int x0 = keys["x"], y0 = keys["y"];
                // These two bounds keep the row copies inside `rgb`. They also fail an edit that
                // comes before any image, as the width is then still 0.
                ASSERT_LE(x0 + w, width);
                ASSERT_LE(y0 + h, height);
                // Rows lie `w` pixels apart in the edit but `width` apart in the image. With
                // x0=10, y0=2 and a width of 640, the first row lands at byte (2*640+10)*3 = 3870.
                for (int y = 0; y < h; ++y)
                    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(y) * w * 3, w * 3,
                                rgb.begin() + (static_cast<std::ptrdiff_t>(y0 + y) * width + x0) * 3);
            }
            keys.clear();
        }
    }
    // Compares sizes first, so that the pixel loop cannot run past `rgb`. The framebuffer holds
    // palette numbers, which are split here into red, green and blue from the high byte down.
    bool shows(const Framebuffer& fb) const {
        if (width != fb.width() || height != fb.height()) return false;
        for (int i = 0; i < width * height; ++i) {
            const std::uint32_t c = kPalette[fb.pixels()[static_cast<std::size_t>(i)]];
            if (rgb[3 * i] != (c >> 16 & 255) || rgb[3 * i + 1] != (c >> 8 & 255) || rgb[3 * i + 2] != (c & 255))
                return false;
        }
        return true;
    }
};

// Kitty itself is sent edits of the image it holds; other terminals that
// show kitty pictures, the whole image whenever it changes.
TEST(Kitty, EachFrameReachesTheImageWithEditsOrWhole) {
    constexpr TermSize size{160, 50, 6, 13};
    for (const bool edits : {true, false}) {
        SCOPED_TRACE(edits ? "edits" : "whole images");
        auto painter = makeKittyPainter(ColorDepth::indexed256, edits);
        // Painter and image both last through all 40 frames: an edit makes sense only on top of
        // what the earlier frames left.
        KittyImage kitty;
        for (int frame = 0; frame < 40; ++frame) {
            Framebuffer fb(640, 480);
            // From frame to frame the dots move three pixels right and one down, wrapping at the
            // edges, so old places must be cleared as well as new ones drawn.
            for (int i = 0; i < 50; ++i)
                fb.set((i * 97 + 3 * frame) % 640, (i * 61 + frame) % 480, static_cast<std::uint8_t>(1 + i % 15));
            drawLine(fb, 100 + 5 * frame, 100, 300, 400 - 3 * frame, 14);
            std::string out;
            painter->paint(fb, size, out, false);
            kitty.run(out);
            ASSERT_TRUE(kitty.shows(fb)) << "frame " << frame;
        }
        // With edits the first frame alone is sent whole and the other 39 change it; without them
        // each frame is a new image.
        EXPECT_EQ(kitty.images, edits ? 1 : 40);
        EXPECT_EQ(kitty.edits > 0, edits);
    }
    // Either the terminal name or the second argument is enough, and each may be null.
    EXPECT_TRUE(isKitty("xterm-kitty", nullptr));
    EXPECT_TRUE(isKitty("xterm-256color", "1"));
    EXPECT_FALSE(isKitty("xterm-256color", nullptr));
    EXPECT_FALSE(isKitty(nullptr, ""));
}

}  // namespace
}  // namespace demo3d::display::term
