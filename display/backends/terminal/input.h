// Turns the bytes a terminal sends for key presses into key codes, one code a
// key: escape sequences and UTF-8 characters included. The terminal's replies
// to our own queries (device attributes, kitty graphics) are never keys,
// however late they come. Pure, no terminal needed.
#pragma once

#include <cstddef>
#include <vector>

namespace demo3d::display::term {

// Codes for keys that have no character: above every Unicode code point.
enum Key : int {
    kKeyBase = 0x110000,
    kUp,
    kDown,
    kRight,
    kLeft,
    kHome,
    kEnd,
    kInsert,
    kDelete,
    kPageUp,
    kPageDown,
    kF1,  // kF1 + n - 1 is Fn, up to F12
    kUnknownSequence = kF1 + 12,
    kAlt = 0x200000,  // or'ed with a character: ESC then that character
};

class KeyDecoder {
public:
    // Decodes `n` bytes; complete keys are appended to `keys`.
    void feed(const unsigned char* bytes, std::size_t n, std::vector<int>& keys);
    // True while the bytes so far could still be the start of a longer key.
    // Inside a reply it is not: only the reply's own end ends it.
    bool pending() const { return state_ != State::ground && !inReply(); }
    // No more bytes came in time: what is pending is taken as it stands
    // (a lone ESC is the Escape key).
    void flush(std::vector<int>& keys);
    // Device attributes replies decoded so far: each says the terminal has
    // taken everything sent before its request.
    long replies() const { return replies_; }

private:
    // apc: after ESC _, which starts a kitty reply when G follows (else it
    // was Alt-_); reply: inside one, up to its ESC \.
    enum class State { ground, escape, csi, ss3, utf8, apc, reply, replyEscape };
    void byte(unsigned char b, std::vector<int>& keys);
    void finishCsi(unsigned char final, std::vector<int>& keys);
    // No key sends ESC [ ?: that is the start of a device attributes reply.
    bool inReply() const {
        return state_ == State::reply || state_ == State::replyEscape ||
               (state_ == State::csi && !params_.empty() && params_[0] == '?');
    }

    State state_ = State::ground;
    std::vector<unsigned char> params_;
    std::size_t replyLength_ = 0;
    int utf8Need_ = 0;
    int utf8Code_ = 0;
    int utf8Min_ = 0;  // smaller codes are overlong forms
    long replies_ = 0;
};

}  // namespace demo3d::display::term
