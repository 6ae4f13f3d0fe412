// Build-time tool: turns an 8x8 PSF console font (optionally gzipped) into a
// C++ table of the printable ASCII glyphs, found through the font's Unicode map.
//   psf2cpp FONT.psf[.gz] OUT.cpp
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> readAll(const char* path) {
    std::vector<unsigned char> data;
    gzFile f = gzopen(path, "rb");
    if (!f) return data;
    unsigned char buf[4096];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
    gzclose(f);
    return data;
}

std::uint32_t le32(const std::vector<unsigned char>& d, std::size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (std::uint32_t(d[at + 3]) << 24);
}

int fail(const std::string& why) {
    std::fprintf(stderr, "psf2cpp: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: psf2cpp FONT.psf[.gz] OUT.cpp");
    const std::vector<unsigned char> d = readAll(argv[1]);
    if (d.size() < 4) return fail(std::string("cannot read font ") + argv[1]);

    std::size_t glyphsAt = 0, count = 0, bytesPerGlyph = 0, height = 0, width = 8;
    std::size_t tableAt = 0;
    bool hasTable = false, psf2 = false;
    if (d[0] == 0x36 && d[1] == 0x04) {
        const unsigned mode = d[2];
        height = d[3];
        bytesPerGlyph = height;
        count = (mode & 1) ? 512 : 256;
        hasTable = (mode & 2) != 0;
        glyphsAt = 4;
    } else if (d.size() >= 32 && le32(d, 0) == 0x864ab572u) {
        psf2 = true;
        glyphsAt = le32(d, 8);
        hasTable = (le32(d, 12) & 1) != 0;
        count = le32(d, 16);
        bytesPerGlyph = le32(d, 20);
        height = le32(d, 24);
        width = le32(d, 28);
    } else {
        return fail("not a PSF font");
    }
    if (width != 8 || height != 8 || bytesPerGlyph != 8) return fail("the font is not 8x8");
    tableAt = glyphsAt + count * bytesPerGlyph;
    if (d.size() < tableAt) return fail("the font is cut short");

    // Unicode code point -> glyph number.
    std::map<std::uint32_t, std::size_t> index;
    if (hasTable) {
        std::size_t at = tableAt;
        for (std::size_t g = 0; g < count && at < d.size(); ++g) {
            bool inSequence = false;
            if (!psf2) {
                while (at + 1 < d.size()) {
                    std::uint32_t u = d[at] | (d[at + 1] << 8);
                    at += 2;
                    if (u == 0xFFFF) break;
                    if (u == 0xFFFE) inSequence = true;
                    if (!inSequence && !index.count(u)) index[u] = g;
                }
            } else {
                while (at < d.size()) {
                    unsigned char b = d[at];
                    if (b == 0xFF) {
                        ++at;
                        break;
                    }
                    if (b == 0xFE) {
                        inSequence = true;
                        ++at;
                        continue;
                    }
                    std::uint32_t u = 0;
                    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
                    u = extra == 0 ? b : (b & (0x3F >> extra));
                    ++at;
                    for (int i = 0; i < extra && at < d.size(); ++i) u = (u << 6) | (d[at++] & 0x3F);
                    if (!inSequence && !index.count(u)) index[u] = g;
                }
            }
        }
    }

    std::ofstream out(argv[2]);
    out << "// Generated at build time from " << argv[1] << ". Do not edit.\n"
        << "#include <cstdint>\n\nnamespace demo3d::display {\n\n"
        << "extern const std::uint8_t kFont8x8[95][8] = {\n";
    for (std::uint32_t c = 0x20; c < 0x7F; ++c) {
        std::size_t g = c;
        auto it = index.find(c);
        if (it != index.end())
            g = it->second;
        else if (hasTable)
            return fail("the font has no glyph for an ASCII character");
        out << "    {";
        for (std::size_t r = 0; r < 8; ++r) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "0x%02X", d[glyphsAt + g * 8 + r]);
            out << buf << (r < 7 ? ", " : "");
        }
        out << "},\n";
    }
    out << "};\n\n}  // namespace demo3d::display\n";
    if (!out) return fail(std::string("cannot write ") + argv[2]);
    return 0;
}
