// The pacing of output by the terminal's answers.
#include "display/backends/terminal/pacer.h"

#include <algorithm>

namespace demo3d::display::term {

namespace {

double seconds(Time t) { return std::chrono::duration<double>(t).count(); }

}  // namespace

std::size_t Pacer::window() const {
    const double w = rate_ * (seconds(kBehind) + seconds(roundTrip_));
    return w >= static_cast<double>(kMaxWindow) ? kMaxWindow : std::max(static_cast<std::size_t>(w), kMinWindow);
}

std::size_t Pacer::budget(Time now) const {
    if (!answered_) {
        if (inFlight_.empty()) return kFirstPiece;
        return now - inFlight_.front().last >= kNoAnswer ? kUnlimited : 0;
    }
    const std::size_t w = window();
    // Pieces of half the window keep the line busy while an answer comes back;
    // a sliver is not worth its request.
    if (behind_ + w / 4 > w) return 0;
    return std::min(w - behind_, w / 2);
}

void Pacer::sent(std::size_t bytes, Time first, Time last) {
    behind_ += bytes;
    if (inFlight_.size() < kMaxRequests) {
        inFlight_.push_back(Piece{bytes, first, last});
    } else {
        inFlight_.back().bytes += bytes;  // sent without a request of its own
    }
}

void Pacer::answered(Time now) {
    if (inFlight_.empty()) return;  // not an answer to us
    const Piece p = inFlight_.front();
    inFlight_.pop_front();
    behind_ -= std::min(behind_, p.bytes);
    // The terminal took this piece's bytes after the last answer, or after
    // they were written if that was later. Queued behind another piece, it
    // was busy all that time and the figure is its rate; otherwise the time
    // includes the way there and back, and the figure is only a floor.
    const bool busy = p.first <= lastAnswer_;
    const Time start = std::max(p.first, lastAnswer_);
    const double sample = static_cast<double>(p.bytes) / std::max(seconds(now - start), 1e-4);
    if (!answered_)
        rate_ = sample;
    else if (busy)
        rate_ = (rate_ + sample) / 2;
    else
        rate_ = std::max(rate_, sample);
    roundTrip_ = std::min(roundTrip_, now - p.last);
    answered_ = true;
    lastAnswer_ = now;
}

Time Pacer::nextChange(Time now) const {
    if (!answered_ && !inFlight_.empty() && inFlight_.front().last + kNoAnswer > now)
        return inFlight_.front().last + kNoAnswer;
    return Time::max();
}

}  // namespace demo3d::display::term
