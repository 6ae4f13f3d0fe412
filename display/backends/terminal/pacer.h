// How much may be sent to a terminal now, so that it is never more than a
// moment behind. Each piece of output ends with a device attributes request,
// which a terminal answers only once it has taken everything before it: the
// answers say how much is still on its way and how fast the terminal takes
// bytes (a slow line, a busy emulator, a far SSH link). Pure.
#pragma once

#include <cstddef>
#include <deque>
#include <limits>

#include "display/backend.h"

namespace demo3d::display::term {

class Pacer {
public:
    static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();
    // What the terminal may have on its way: as much as it takes in this
    // time and the way there and back (less would leave the line idle), but
    // never less than a couple of small pieces.
    static constexpr Time kBehind = std::chrono::milliseconds(250);
    static constexpr std::size_t kMinWindow = 256;
    static constexpr std::size_t kMaxWindow = 1 << 20;
    // Until the first answer, one small piece at a time: at 300 baud its
    // answer comes within kNoAnswer. A terminal that has not answered by then
    // does not answer at all, and output goes as fast as the system takes it.
    static constexpr std::size_t kFirstPiece = 64;
    static constexpr Time kNoAnswer = std::chrono::seconds(3);

    // The most the next piece may hold at `now` (its request included): 0
    // while the terminal is as far behind as it may be; kUnlimited for a
    // terminal that does not answer.
    std::size_t budget(Time now) const;
    // A piece of `bytes` went out: its first byte at `first`, the request
    // that ends it at `last`.
    void sent(std::size_t bytes, Time first, Time last);
    // Whether the next piece should end with a request; a terminal that
    // does not answer is not sent an endless stream of them.
    bool wantsRequest() const { return inFlight_.size() < kMaxRequests; }
    // An answer came at `now`.
    void answered(Time now);
    // When budget() may change without an answer, from `now` on, or Time::max().
    Time nextChange(Time now) const;
    // Whether answers are still to come for what was sent.
    bool awaiting() const { return !inFlight_.empty(); }

    bool answers() const { return answered_; }

private:
    static constexpr std::size_t kMaxRequests = 64;
    struct Piece {
        std::size_t bytes;
        Time first, last;
    };
    std::size_t window() const;

    std::deque<Piece> inFlight_;
    std::size_t behind_ = 0;
    double rate_ = 0;
    Time roundTrip_ = Time::max();  // the shortest wait for an answer yet
    bool answered_ = false;
    Time lastAnswer_{0};
};

}  // namespace demo3d::display::term
