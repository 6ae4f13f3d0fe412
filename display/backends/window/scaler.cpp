// Scaling the screen into the window, a rectangle at a time.
#include "display/backends/window/scaler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace demo3d::display {

namespace {

// a and b mixed byte by byte, b weighing w/256: two bytes at a time in the
// spare bits between them.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    // Callers pass w from 1 to 255, so the two weights add up to 256 and a byte's sum stays within
    // 255 * 256 = 65280. That fits 16 bits, so no lane carries into the next. Bytes 100 and 200 at
    // w = 64 give (19200 + 12800) >> 8 = 125.
    const std::uint32_t v = 256 - w;
    const std::uint32_t even = ((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w) >> 8 & 0x00FF00FFu;
    // These bytes were moved down before multiplying, so their results already land in the upper
    // byte of each lane and need no shift back.
    const std::uint32_t odd = (((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return even | odd;
}

// Rows p and q mixed into `to`, q weighing w/256: as mix, sixteen bytes at a
// time where the compiler has vectors.
void mixRow(const std::uint32_t* p, const std::uint32_t* q, std::uint32_t* to, int n, std::uint32_t w) {
    int i = 0;
#if defined(__GNUC__)
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    using Wide = std::uint16_t __attribute__((vector_size(32)));
    const Wide v = Wide{} + static_cast<std::uint16_t>(256 - w), vw = Wide{} + static_cast<std::uint16_t>(w);
    for (; i + 4 <= n; i += 4) {
        Bytes a, b;
        std::memcpy(&a, p + i, sizeof a);
        std::memcpy(&b, q + i, sizeof b);
        // At most 255 * 256: the sums fit in 16 bits.
        const Wide m = (__builtin_convertvector(a, Wide) * v + __builtin_convertvector(b, Wide) * vw) >> 8;
        const Bytes out = __builtin_convertvector(m, Bytes);
        std::memcpy(to + i, &out, sizeof out);
    }
#endif
    for (; i < n; ++i) to[i] = mix(p[i], q[i], w);
}

// From a window of this many bytes on, a frame's parts lie in rows so far
// apart that each waits on memory: their lines are asked for first, so the
// waits overlap. Below it the asking costs more than it saves.
constexpr std::size_t kPrefetchBytes = std::size_t{6} << 20;

// Asked for to be written: a line another core (the display server) has
// read must be taken back from it first, which a plain prefetch does not do.
// In assembly, since compilers drop loops that only prefetch.
inline void prefetchLine(const char* p) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm volatile("prefetchw %0" : : "m"(*p));
#elif defined(__GNUC__) && defined(__aarch64__)
    asm volatile("prfm pstl1keep, %0" : : "Q"(*p));
#else
    (void)p;
#endif
}

void prefetchForWriting(const std::uint32_t* pixels, int pitch, const Rect& r) {
    if (r.w <= 0 || r.h <= 0) return;
    for (int y = r.y; y < r.y + r.h; ++y) {
        const auto* row = reinterpret_cast<const char*>(pixels) + static_cast<std::size_t>(y) * pitch;
        const char* end = row + static_cast<std::size_t>(r.x + r.w) * sizeof *pixels;
        for (const char* p = row + static_cast<std::size_t>(r.x) * sizeof *pixels; p < end; p += 64) prefetchLine(p);
        prefetchLine(end - 1);
    }
}

}  // namespace

Scaler::Scaler(Size screen, Rect dest, int nearest) : screen_(screen), dest_(dest) {
    if (screen.w <= 0 || screen.h <= 0 || dest.w <= 0 || dest.h <= 0) return;
    nearest = std::max(1, nearest);
    shrunk_ = dest.w < screen.w || dest.h < screen.h;
    std::vector<Tap> columns = shrunk_ ? spans(screen.w, dest.w) : taps(screen.w, nearest, dest.w);
    std::vector<Tap> rows = shrunk_ ? spans(screen.h, dest.h) : taps(screen.h, nearest, dest.h);
    reach(columns, screen.w, columnFirst_, columnEnd_);
    reach(rows, screen.h, rowFirst_, rowEnd_);
    if (shrunk_) {
        columns_ = std::move(columns);
        rows_ = std::move(rows);
    } else {
        nearColumns_ = pack(columns);
        nearRows_ = pack(rows);
    }
    for (int i = 0; i < static_cast<int>(nearColumns_.size()); ++i)
        if (nearColumns_[static_cast<std::size_t>(i)].weight != 0) mixedColumns_.push_back(i);
    // Past the last, one that no row reaches.
    mixedColumns_.push_back(INT_MAX);
    mixedFrom_.resize(nearColumns_.size());
    for (std::size_t i = 0, k = 0; i < nearColumns_.size(); ++i) {
        while (mixedColumns_[k] < static_cast<int>(i)) ++k;
        mixedFrom_[i] = static_cast<int>(k);
    }
}

std::vector<Scaler::Near> Scaler::pack(const std::vector<Tap>& taps) {
    std::vector<Near> out(taps.size());
    for (std::size_t i = 0; i < taps.size(); ++i) {
        // A mixed tap always reads the next pixel too.
        out[i].from = static_cast<std::uint16_t>(taps[i].from);
        out[i].weight = static_cast<std::uint8_t>(taps[i].weight);
    }
    return out;
}

std::vector<Scaler::Tap> Scaler::taps(int screen, int nearest, int dest) {
    // The blown-up picture, `blown` pixels wide, sampled at the centre of
    // each window pixel.
    const long blown = static_cast<long>(screen) * nearest;
    const double step = static_cast<double>(blown) / dest;
    std::vector<Tap> out(static_cast<std::size_t>(dest));
    for (int i = 0; i < dest; ++i) {
        // When enlarging, the first centre falls left of pixel 0 (step 0.64 gives -0.18), and a
        // negative fraction would make a negative weight.
        const double u = std::max(0.0, (i + 0.5) * step - 0.5);
        long u0 = static_cast<long>(u);
        double f = u - static_cast<double>(u0);
        if (u0 >= blown - 1) {
            u0 = blown - 1;
            f = 0;
        }
        Tap& t = out[static_cast<std::size_t>(i)];
        // Back from blown-up to screen pixels. With 320 pixels, nearest 2 and dest 1000, window
        // pixel 2 samples at 1.1: u0 = 1 gives from 0, to 1, weight 25. Window pixel 1, at 0.46,
        // has both neighbours in screen pixel 0 and needs no blend.
        t.from = static_cast<int>(u0 / nearest);
        t.to = static_cast<int>((u0 + 1) / nearest);
        t.weight = static_cast<int>(f * 256);
        if (t.to >= screen) t.to = screen - 1;
        // One form for every unblended tap: draw() can then skip mixing and match equal rows, and
        // reach() counts no pixel that adds nothing.
        if (t.weight == 0 || t.to == t.from) {
            t.to = t.from;
            t.weight = 0;
        }
    }
    return out;
}

std::vector<Scaler::Tap> Scaler::spans(int screen, int dest) {
    std::vector<Tap> out(static_cast<std::size_t>(dest));
    for (int i = 0; i < dest; ++i) {
        Tap& t = out[static_cast<std::size_t>(i)];
        if (dest < screen) {
            // The screen pixels x with x * dest / screen == i: each in exactly
            // one window pixel, so a line's neighbours stay neighbours.
            t.from = static_cast<int>((std::int64_t{i} * screen + dest - 1) / dest);
            t.to = static_cast<int>((std::int64_t{i + 1} * screen + dest - 1) / dest) - 1;
        } else {
            t.from = t.to = static_cast<int>((std::int64_t{2 * i + 1} * screen) / (2 * std::int64_t{dest}));
        }
        t.to = std::min(t.to, screen - 1);
    }
    return out;
}

void Scaler::reach(const std::vector<Tap>& taps, int screen, std::vector<int>& first, std::vector<int>& end) {
    first.assign(static_cast<std::size_t>(screen), INT_MAX);
    end.assign(static_cast<std::size_t>(screen), 0);
    for (int i = 0; i < static_cast<int>(taps.size()); ++i) {
        for (int s = taps[i].from; s <= taps[i].to; ++s) {
            first[s] = std::min(first[s], i);
            end[s] = std::max(end[s], i + 1);
        }
    }
}

Rect Scaler::shows(Rect r) const {
    if (columnFirst_.empty()) return {};
    const int x0 = std::max(0, r.x), x1 = std::min(screen_.w, r.x + r.w);
    const int y0 = std::max(0, r.y), y1 = std::min(screen_.h, r.y + r.h);
    int cf = INT_MAX, ce = 0, rf = INT_MAX, re = 0;
    // Shrunk below the screen's size, some screen pixels are read by none.
    for (int x = x0; x < x1; ++x) {
        cf = std::min(cf, columnFirst_[x]);
        ce = std::max(ce, columnEnd_[x]);
    }
    for (int y = y0; y < y1; ++y) {
        rf = std::min(rf, rowFirst_[y]);
        re = std::max(re, rowEnd_[y]);
    }
    if (ce <= cf || re <= rf) return {};
    return {dest_.x + cf, dest_.y + rf, ce - cf, re - rf};
}

void Scaler::scaleRow(const std::uint8_t* a, int i0, int i1, std::uint32_t* to,
                      const std::array<std::uint32_t, 16>& lut) const {
    const Near* cols = nearColumns_.data();
    for (int i = i0; i < i1; ++i) to[i - i0] = lut[a[cols[i].from] & 15];
    // Then the few columns that mix two screen pixels.
    const int* mixed = mixedColumns_.data();
    for (int k = mixedFrom_[static_cast<std::size_t>(i0)]; mixed[k] < i1; ++k) {
        const Near c = cols[mixed[k]];
        to[mixed[k] - i0] = mix(lut[a[c.from] & 15], lut[a[c.from + 1] & 15], c.weight);
    }
}

void Scaler::draw(const std::uint8_t* screen, Rect out, std::uint32_t* pixels, int pitch,
                  const std::array<std::uint32_t, 16>& lut) const {
    const int i0 = std::max(out.x, dest_.x) - dest_.x;
    const int i1 = std::min(out.x + out.w, dest_.x + dest_.w) - dest_.x;
    const int j0 = std::max(out.y, dest_.y) - dest_.y;
    const int j1 = std::min(out.y + out.h, dest_.y + dest_.h) - dest_.y;
    if (i1 <= i0 || j1 <= j0) return;
    if (shrunk_) return drawShrunk(screen, i0, i1, j0, j1, pixels, pitch, lut);
    // Rows of the part from its left edge on.
    auto rowAt = [&](int j) {
        return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                                static_cast<std::size_t>(dest_.y + j) * pitch) +
               dest_.x + i0;
    };
    const int n = i1 - i0;
    // Each screen row is scaled along once, into rows of our own as wide as
    // the part; the window rows are copies of one, or two of them mixed.
    // Nothing is read back from the window: its lines are mostly not in the
    // cache, and a read of a row just written there waits for them.
    if (scaled_[0].size() < static_cast<std::size_t>(n)) {
        for (auto& s : scaled_) s.resize(static_cast<std::size_t>(n));
    }
    int held[2] = {-1, -1};
    auto scaledRow = [&](int y) -> const std::uint32_t* {
        for (int k = 0; k < 2; ++k)
            if (held[k] == y) return scaled_[k].data();
        // Rows come top to bottom: the upper one held goes.
        const int k = held[0] == -1 || (held[1] != -1 && held[1] > held[0]) ? 0 : 1;
        held[k] = y;
        scaleRow(screen + static_cast<std::size_t>(y) * screen_.w, i0, i1, scaled_[k].data(), lut);
        return scaled_[k].data();
    };
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(std::uint32_t);
    for (int j = j0; j < j1; ++j) {
        const Near row = nearRows_[static_cast<std::size_t>(j)];
        std::uint32_t* to = rowAt(j);
        if (row.weight == 0) {
            // A row no other window row reads goes straight in.
            const bool again = j + 1 < j1 && (nearRows_[static_cast<std::size_t>(j) + 1].from == row.from);
            if (!again && held[0] != row.from && held[1] != row.from) {
                scaleRow(screen + static_cast<std::size_t>(row.from) * screen_.w, i0, i1, to, lut);
            } else {
                std::memcpy(to, scaledRow(row.from), bytes);
            }
        } else {
            const std::uint32_t* p = scaledRow(row.from);
            mixRow(p, scaledRow(row.from + 1), to, n, row.weight);
        }
    }
}

void Scaler::draw(const std::uint8_t* screen, const std::vector<Rect>& parts, std::uint32_t* pixels, int pitch,
                  int height, const std::array<std::uint32_t, 16>& lut) const {
    if (static_cast<std::size_t>(pitch) * static_cast<std::size_t>(std::max(0, height)) >= kPrefetchBytes)
        for (const Rect& r : parts) prefetchForWriting(pixels, pitch, r);
    for (const Rect& r : parts) draw(screen, r, pixels, pitch, lut);
}

void Scaler::drawShrunk(const std::uint8_t* screen, int i0, int i1, int j0, int j1, std::uint32_t* pixels, int pitch,
                        const std::array<std::uint32_t, 16>& lut) const {
    for (int j = j0; j < j1; ++j) {
        const Tap& row = rows_[static_cast<std::size_t>(j)];
        auto* to = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                                    static_cast<std::size_t>(dest_.y + j) * pitch) +
                   dest_.x;
        for (int i = i0; i < i1; ++i) {
            const Tap& c = columns_[static_cast<std::size_t>(i)];
            int count[16] = {};
            for (int y = row.from; y <= row.to; ++y) {
                const std::uint8_t* a = screen + static_cast<std::size_t>(y) * screen_.w;
                for (int x = c.from; x <= c.to; ++x) ++count[a[x] & 15];
            }
            // The colour most lit pixels have; of equals, the higher number.
            int best = 0;
            for (int k = 1; k < 16; ++k)
                if (count[k] > 0 && count[k] >= count[best == 0 ? k : best]) best = k;
            to[i] = lut[best];
        }
    }
}

}  // namespace demo3d::display
