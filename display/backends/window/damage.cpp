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

std::vector<Rect> coarsen(const std::vector<Rect>& rects, int w, int h, int tile) {
    Rows rows;
    if (w <= 0 || h <= 0 || tile <= 0) return rows.finish();
    const int columns = (w + tile - 1) / tile, bands = (h + tile - 1) / tile;
    std::vector<std::uint8_t> marked(static_cast<std::size_t>(columns) * bands);
    for (const Rect& r : rects) {
        const int x0 = std::max(0, r.x), x1 = std::min(w, r.x + r.w);
        const int y0 = std::max(0, r.y), y1 = std::min(h, r.y + r.h);
        if (x1 <= x0 || y1 <= y0) continue;
        for (int ty = y0 / tile; ty <= (y1 - 1) / tile; ++ty)
            std::fill_n(marked.begin() + static_cast<std::ptrdiff_t>(ty) * columns + x0 / tile,
                        (x1 - 1) / tile - x0 / tile + 1, std::uint8_t{1});
    }
    std::vector<std::pair<int, int>> runs;
    for (int ty = 0; ty < bands; ++ty) {
        const std::uint8_t* band = marked.data() + static_cast<std::size_t>(ty) * columns;
        runs.clear();
        for (int tx = 0; tx < columns;) {
            if (!band[tx]) {
                ++tx;
                continue;
            }
            int end = tx;
            while (end < columns && band[end]) ++end;
            runs.emplace_back(tx * tile, std::min(end * tile, w));
            tx = end;
        }
        if (!runs.empty()) rows.add(ty * tile, std::min(tile, h - ty * tile), runs);
    }
    return rows.finish();
}

void tellPresentCost(std::uint64_t frames, std::uint64_t bytesSent) {
    if (!std::getenv("DEMO3D_PRESENT_STATS")) return;
    std::fprintf(stderr, "demo3d: %llu frames presented, %llu bytes sent, %llu a frame\n",
                 static_cast<unsigned long long>(frames), static_cast<unsigned long long>(bytesSent),
                 static_cast<unsigned long long>(frames ? bytesSent / frames : 0));
}

}  // namespace demo3d::display
