// Finding the changed parts of the screen.
#include "display/backends/window/damage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace demo3d::display {

namespace {

// Rectangles out of rows of runs, given top to bottom: a run the same as one
// ending just above grows that one.
class Rows {
public:
    // Runs [first, second) of row band y .. y + height, left to right.
    void add(int y, int height, const std::vector<std::pair<int, int>>& runs) {
        next_.clear();
        std::size_t o = 0;
        for (const auto& [x, end] : runs) {
            bool grown = false;
            // An open rectangle that starts before this run ends is the same
            // run, or finished: no later run can be the same.
            for (; o < open_.size() && open_[o].x < end; ++o) {
                const Rect& r = open_[o];
                if (r.x == x && r.w == end - x && r.y + r.h == y) {
                    next_.push_back({x, r.y, r.w, r.h + height});
                    grown = true;
                } else {
                    done_.push_back(r);
                }
            }
            if (!grown) next_.push_back({x, y, end - x, height});
        }
        done_.insert(done_.end(), open_.begin() + static_cast<std::ptrdiff_t>(o), open_.end());
        std::swap(open_, next_);
    }
    std::vector<Rect> finish() {
        done_.insert(done_.end(), open_.begin(), open_.end());
        open_.clear();
        return std::move(done_);
    }

private:
    std::vector<Rect> done_, open_, next_;
};

}  // namespace

std::vector<Rect> changedRuns(const std::uint8_t* before, const std::uint8_t* now, int w, int h, int gap) {
    Rows rows;
    if (w <= 0 || h <= 0) return rows.finish();
    gap = std::max(1, gap);
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* a = before + static_cast<std::size_t>(y) * w;
        const std::uint8_t* b = now + static_cast<std::size_t>(y) * w;
        // Rows the same as before are the rule: skip them whole.
        if (std::memcmp(a, b, static_cast<std::size_t>(w)) == 0) continue;
        runs.clear();
        int start = -1, end = -1;
        auto mark = [&](int x) {
            if (start >= 0 && x - end < gap) {
                end = x + 1;
                return;
            }
            if (start >= 0) runs.emplace_back(start, end);
            start = x;
            end = x + 1;
        };
        int x = 0;
        // 32 pixels at a time, then the bytes that differ in them.
        for (; x + 32 <= w; x += 32) {
            std::uint64_t p[4], q[4], d[4];
            std::memcpy(p, a + x, sizeof p);
            std::memcpy(q, b + x, sizeof q);
            for (int i = 0; i < 4; ++i) d[i] = p[i] ^ q[i];
            if ((d[0] | d[1] | d[2] | d[3]) == 0) continue;
            for (int i = 0; i < 4; ++i) {
                for (std::uint64_t bits = d[i]; bits != 0;) {
                    const int byte = __builtin_ctzll(bits) / 8;
                    mark(x + i * 8 + byte);
                    bits &= ~(std::uint64_t{0xFF} << (byte * 8));
                }
            }
        }
        for (; x < w; ++x)
            if (a[x] != b[x]) mark(x);
        if (start >= 0) runs.emplace_back(start, end);
        rows.add(y, 1, runs);
    }
    return rows.finish();
}

std::vector<Rect> takeChanges(std::vector<std::uint8_t>& shown, const std::vector<std::uint8_t>& now, int w, int h) {
    std::vector<Rect> runs = changedRuns(shown.data(), now.data(), w, h, kRunGap);
    // The runs hold every pixel that changed.
    for (const Rect& r : runs)
        for (int y = r.y; y < r.y + r.h; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * w + r.x;
            std::memcpy(shown.data() + at, now.data() + at, static_cast<std::size_t>(r.w));
        }
    return runs;
}

std::vector<Rect> coarsen(const std::vector<Rect>& rects, int w, int h, int tile) {
    std::vector<Rect> out;
    if (w <= 0 || h <= 0 || tile <= 0) return out;
    // What `rects` hold of each band of tiles.
    struct Piece {
        int band, x0, x1, y0, y1;
    };
    auto clip = [&](const Rect& r, Piece& p) {
        p.x0 = std::max(0, r.x), p.x1 = std::min(w, r.x + r.w);
        p.y0 = std::max(0, r.y), p.y1 = std::min(h, r.y + r.h);
        return p.x0 < p.x1 && p.y0 < p.y1;
    };
    const int bands = (h + tile - 1) / tile, columns = (w + tile - 1) / tile;
    // Counted into their bands first, then placed.
    std::vector<int> start(static_cast<std::size_t>(bands) + 1);
    Piece c{};
    for (const Rect& r : rects)
        if (clip(r, c))
            for (int band = c.y0 / tile; band * tile < c.y1; ++band) ++start[static_cast<std::size_t>(band) + 1];
    for (int b = 0; b < bands; ++b) start[static_cast<std::size_t>(b) + 1] += start[static_cast<std::size_t>(b)];
    std::vector<Piece> pieces(static_cast<std::size_t>(start[static_cast<std::size_t>(bands)]));
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (const Rect& r : rects)
            if (clip(r, c))
                for (int band = c.y0 / tile; band * tile < c.y1; ++band)
                    pieces[static_cast<std::size_t>(fill[static_cast<std::size_t>(band)]++)] = {
                        band, c.x0, c.x1, std::max(c.y0, band * tile), std::min(c.y1, band * tile + tile)};
    }
    // Runs of touching tiles [first, last] in a band, each with the box of
    // what it holds; a run over the same tiles as one just above grows it.
    struct Run {
        int first, last, band;
        int x0, x1, y0, y1;
    };
    auto emit = [&out](const Run& r) { out.push_back({r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}); };
    std::vector<Run> open, next;
    // A band's tiles touched, and the run each is in.
    std::vector<int> runOf(static_cast<std::size_t>(columns), -1);
    for (int band = 0; band < bands; ++band) {
        const Piece* first = pieces.data() + start[static_cast<std::size_t>(band)];
        const Piece* end = pieces.data() + start[static_cast<std::size_t>(band) + 1];
        next.clear();
        if (first != end) {
            int lo = columns, hi = -1;
            for (const Piece* p = first; p != end; ++p) {
                const int t0 = p->x0 / tile, t1 = (p->x1 - 1) / tile;
                std::fill(runOf.begin() + t0, runOf.begin() + t1 + 1, 0);
                lo = std::min(lo, t0);
                hi = std::max(hi, t1);
            }
            for (int t = lo; t <= hi; ++t) {
                int& at = runOf[static_cast<std::size_t>(t)];
                if (at < 0) continue;
                if (next.empty() || next.back().last != t - 1)
                    next.push_back({t, t, band, w, 0, h, 0});
                else
                    next.back().last = t;
                at = static_cast<int>(next.size()) - 1;
            }
            for (const Piece* p = first; p != end; ++p) {
                Run& r = next[static_cast<std::size_t>(runOf[static_cast<std::size_t>(p->x0 / tile)])];
                r.x0 = std::min(r.x0, p->x0);
                r.x1 = std::max(r.x1, p->x1);
                r.y0 = std::min(r.y0, p->y0);
                r.y1 = std::max(r.y1, p->y1);
            }
            std::fill(runOf.begin() + lo, runOf.begin() + hi + 1, -1);
        }
        std::size_t o = 0;
        for (Run& r : next) {
            while (o < open.size() && open[o].first < r.first) emit(open[o++]);
            if (o < open.size() && open[o].first == r.first && open[o].last == r.last) {
                const Run& above = open[o++];
                r.x0 = std::min(r.x0, above.x0);
                r.x1 = std::max(r.x1, above.x1);
                r.y0 = above.y0;
            }
        }
        for (; o < open.size(); ++o) emit(open[o]);
        std::swap(open, next);
    }
    for (const Run& r : open) emit(r);
    return out;
}

void tellPresentCost(std::uint64_t frames, std::uint64_t bytesSent) {
    if (!std::getenv("DEMO3D_PRESENT_STATS")) return;
    std::fprintf(stderr, "demo3d: %llu frames presented, %llu bytes sent, %llu a frame\n",
                 static_cast<unsigned long long>(frames), static_cast<unsigned long long>(bytesSent),
                 static_cast<unsigned long long>(frames ? bytesSent / frames : 0));
}

}  // namespace demo3d::display
