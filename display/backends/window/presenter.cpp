// The screen's changes into the window: damage, scaling and the letterbox.
#include "display/backends/window/presenter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "display/backends/window/damage.h"

namespace demo3d::display {

namespace {

// What a texture gets of them: the tiles of this many screen pixels.
constexpr int kUploadTile = 8;
}  // namespace

Presenter::Presenter(Size screen, bool squarePixels)
    : screen_(screen), squarePixels_(squarePixels), argb_(argbPalette()) {}

bool Presenter::attach(SDL_Window* window, bool useSurface, std::string& why) {
    window_ = window;
    useSurface_ = useSurface && SDL_GetWindowSurface(window) != nullptr;
    if (useSurface_) return true;
    renderer_ = SDL_CreateRenderer(window, -1, 0);
    if (!renderer_) {
        why = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    if (SDL_GetWindowPixelFormat(window) == SDL_PIXELFORMAT_RGB888) format_ = SDL_PIXELFORMAT_RGB888;
    if (!makeTexture(1)) {
        why = std::string("cannot make the window's texture: ") + SDL_GetError();
        return false;
    }
    return true;
}

void Presenter::lostTextures() {
    // The next draw makes it again from what is shown.
    if (stream_) SDL_DestroyTexture(stream_);
    stream_ = nullptr;
    nearest_ = 0;
    textureHolds_ = false;
    redraw_ = true;
}

void Presenter::release(bool destroy) {
    if (frames_ > 0 || window_) tellPresentCost(frames_, bytesSent_);
    frames_ = 0;
    bytesSent_ = 0;
    // Everything is marked gone before SDL is called: should SDL end the
    // process on the way, the destructor that runs then must not free it all again.
    shownValid_ = false;
    surfaceHolds_ = false;
    textureHolds_ = false;
    surface_ = nullptr;
    window_ = nullptr;
    sink_ = nullptr;
    SDL_Texture* stream = std::exchange(stream_, nullptr);
    SDL_Renderer* renderer = std::exchange(renderer_, nullptr);
    if (SDL_Surface* staging = std::exchange(staging_, nullptr)) SDL_FreeSurface(staging);
    if (!destroy) return;
    if (stream) SDL_DestroyTexture(stream);
    if (renderer) SDL_DestroyRenderer(renderer);
}

bool Presenter::makeTexture(int nearest) {
    if (stream_) SDL_DestroyTexture(stream_);
    nearest_ = 0;
    textureHolds_ = false;
    stream_ =
        SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_STREAMING, screen_.w * nearest, screen_.h * nearest);
    if (!stream_) return false;
    nearest_ = nearest;
    SDL_SetTextureBlendMode(stream_, SDL_BLENDMODE_NONE);
    return true;
}

void Presenter::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    // Back in sight: the newest screen, whole, at the next chance.
    if (!hidden) redraw_ = true;
}

void Presenter::present(const std::vector<std::uint8_t>& now) {
    if (!window_) return;
    if (hidden_) {
        // Only kept: the window holds none of it.
        shown_ = now;
        shownValid_ = true;
        surfaceHolds_ = false;
        textureHolds_ = false;
        return;
    }
    if (!shownValid_) {
        shown_ = now;
        shownValid_ = true;
        surfaceHolds_ = false;
        textureHolds_ = false;
        ++frames_;
        draw({});
        return;
    }
    const std::vector<Rect> changed = takeChanges(shown_, now, screen_.w, screen_.h);
    if (changed.empty() && !redraw_) return;
    if (!changed.empty()) ++frames_;
    draw(changed);
}

void Presenter::draw(const std::vector<Rect>& changed) {
    if (!window_ || hidden_) return;
    const bool whole = std::exchange(redraw_, false);
    if (useSurface_) {
        drawSurface(changed, whole);
    } else if (renderer_) {
        drawTexture(changed);
    }
}

void Presenter::drawSurface(const std::vector<Rect>& changed, bool whole) {
    SDL_Surface* surface = sink_ ? nullptr : SDL_GetWindowSurface(window_);
    Size output;
    if (sink_) {
        if (!sink_->size(output) || output.w <= 0 || output.h <= 0) return;
    } else {
        if (!surface || surface->w <= 0 || surface->h <= 0) return;
        output = {surface->w, surface->h};
    }
    const SDL_PixelFormat* f = surface ? surface->format : nullptr;
    // Bytes of one colour each: our blending works on them as they lie.
    auto byteMask = [](Uint32 m) { return m == 0xFFu || m == 0xFF00u || m == 0xFF0000u || m == 0xFF000000u; };
    const bool direct = f && f->BytesPerPixel == 4 && byteMask(f->Rmask) && byteMask(f->Gmask) && byteMask(f->Bmask);
    if (surface != surface_ || !(output == output_) || !direct != (staging_ != nullptr)) {
        surface_ = surface;
        surfaceHolds_ = false;
        output_ = output;
        const Plan p = plan(screen_, squarePixels_, output);
        scaler_ = Scaler(screen_, p.dest, p.nearest);
        if (staging_) SDL_FreeSurface(staging_);
        staging_ =
            direct ? nullptr : SDL_CreateRGBSurfaceWithFormat(0, output.w, output.h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!direct && !staging_) return;
        for (int i = 0; i < 16; ++i) {
            const std::uint32_t c = kPalette[i];
            lut_[i] = direct ? SDL_MapRGB(f, c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF) : argb_[i];
        }
    }
    SDL_Surface* target = staging_ ? staging_ : surface;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    auto* pixels = static_cast<std::uint32_t*>(target->pixels);
    sent_.clear();
    const Rect all{0, 0, output.w, output.h};
    if (!surfaceHolds_) {
        // Black bars where the picture leaves room, then all of it.
        const Rect d = scaler_.dest();
        if (!(d == all)) {
            for (int y = 0; y < output.h; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target->pixels) +
                                                             static_cast<std::size_t>(y) * target->pitch);
                std::fill_n(row, output.w, lut_[0]);
            }
        }
        if (shownValid_) scaler_.draw(shown_.data(), d, pixels, target->pitch, lut_);
        surfaceHolds_ = shownValid_;
        sent_.push_back({all.x, all.y, all.w, all.h});
        drawn_.assign(1, all);
    } else {
        drawn_.clear();
        for (const Rect& r : changed) {
            const Rect o = scaler_.shows(r);
            if (o.w > 0 && o.h > 0) drawn_.push_back(o);
        }
        scaler_.draw(shown_.data(), drawn_, pixels, target->pitch, output.h, lut_);
        // Sent in tiles: a request for each run would cost the server more
        // than the few pixels between them.
        for (const Rect& o : coarsen(drawn_, output.w, output.h, kSendTile)) sent_.push_back({o.x, o.y, o.w, o.h});
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (staging_ && !sink_) {
        for (SDL_Rect r : sent_) {
            SDL_Rect to = r;
            SDL_BlitSurface(staging_, &r, surface, &to);
        }
    }
    // Exposed: all of it again, as it is.
    if (whole) sent_.assign(1, SDL_Rect{all.x, all.y, all.w, all.h});
    if (sent_.empty()) return;
    for (const SDL_Rect& r : sent_) bytesSent_ += static_cast<std::uint64_t>(r.w) * r.h * sizeof(std::uint32_t);
    if (sink_) {
        // The sink keeps its own copy: only what was drawn is turned into its pixels.
        changed_.clear();
        for (const Rect& o : drawn_) changed_.push_back({o.x, o.y, o.w, o.h});
        sink_->send(static_cast<const std::uint32_t*>(staging_->pixels), staging_->pitch, changed_, sent_);
    } else {
        SDL_UpdateWindowSurfaceRects(window_, sent_.data(), static_cast<int>(sent_.size()));
    }
}

void Presenter::drawTexture(const std::vector<Rect>& changed) {
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return;
    if (!shownValid_) {
        // Black until the first present, rather than whatever was under the window.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        return;
    }
    const Plan p = plan(screen_, squarePixels_, {ow, oh});
    if (p.nearest != nearest_ || !stream_) {
        if (!makeTexture(p.nearest) && !makeTexture(1)) return;
    }
    // Whole pixels where nothing is stretched: cheaper for a GPU done in software too.
    SDL_SetTextureScaleMode(stream_, p.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    const std::vector<Rect> all{{0, 0, screen_.w, screen_.h}};
    const int k = nearest_;
    for (const Rect& r : textureHolds_ ? coarsen(changed, screen_.w, screen_.h, kUploadTile) : all) {
        const int w = r.w * k;
        scratch_.resize(static_cast<std::size_t>(w) * r.h * k);
        std::uint32_t* to = scratch_.data();
        for (int y = r.y; y < r.y + r.h; ++y) {
            blowUpRow(shown_.data() + static_cast<std::size_t>(y) * screen_.w + r.x, to, r.w, k, argb_);
            for (int i = 1; i < k; ++i) std::memcpy(to + static_cast<std::size_t>(i) * w, to, w * sizeof *to);
            to += static_cast<std::size_t>(w) * k;
        }
        const SDL_Rect at{r.x * k, r.y * k, w, r.h * k};
        SDL_UpdateTexture(stream_, &at, scratch_.data(), w * static_cast<int>(sizeof(std::uint32_t)));
        bytesSent_ += scratch_.size() * sizeof(std::uint32_t);
    }
    textureHolds_ = true;
    const SDL_Rect dest{p.dest.x, p.dest.y, p.dest.w, p.dest.h};
    // Bars only where the picture leaves some; a full cover needs no clearing.
    if (dest.x != 0 || dest.y != 0 || dest.w != ow || dest.h != oh) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    SDL_RenderCopy(renderer_, stream_, nullptr, &dest);
    SDL_RenderPresent(renderer_);
}

}  // namespace demo3d::display
