// The key decoder: a small state machine over ECMA-48 sequences and UTF-8.
#include "display/backends/terminal/input.h"

namespace demo3d::display::term {

namespace {

constexpr int kReplacement = 0xFFFD;
// Longer than any key sends; the rest of a runaway sequence is dropped.
constexpr std::size_t kMaxParams = 32;
// Longer than any reply we ask for: a string that never ends stops being one.
constexpr std::size_t kMaxReply = 256;

int letterKey(unsigned char final) {
    switch (final) {
        case 'A':
            return kUp;
        case 'B':
            return kDown;
        case 'C':
            return kRight;
        case 'D':
            return kLeft;
        case 'H':
            return kHome;
        case 'F':
            return kEnd;
        case 'P':
            return kF1;
        case 'Q':
            return kF1 + 1;
        case 'R':
            return kF1 + 2;
        case 'S':
            return kF1 + 3;
        default:
            return kUnknownSequence;
    }
}

int tildeKey(int number) {
    switch (number) {
        case 1:
        case 7:
            return kHome;
        case 4:
        case 8:
            return kEnd;
        case 2:
            return kInsert;
        case 3:
            return kDelete;
        case 5:
            return kPageUp;
        case 6:
            return kPageDown;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return kF1 + (number - 11);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return kF1 + 5 + (number - 17);
        case 23:
        case 24:
            return kF1 + 10 + (number - 23);
        default:
            return kUnknownSequence;
    }
}

}  // namespace

void KeyDecoder::feed(const unsigned char* bytes, std::size_t n, std::vector<int>& keys) {
    for (std::size_t i = 0; i < n; ++i) byte(bytes[i], keys);
}

void KeyDecoder::flush(std::vector<int>& keys) {
    // A reply keeps its state: the rest of it may still be on its way.
    if (inReply()) return;
    switch (state_) {
        case State::ground:
            break;
        case State::escape:
            keys.push_back(0x1b);
            break;
        case State::csi:
            keys.push_back(params_.empty() ? (kAlt | '[') : kUnknownSequence);
            break;
        case State::ss3:
            keys.push_back(kAlt | 'O');
            break;
        case State::utf8:
            keys.push_back(kReplacement);
            break;
        case State::apc:
            keys.push_back(kAlt | '_');
            break;
        case State::reply:
        case State::replyEscape:
            break;
    }
    state_ = State::ground;
    params_.clear();
}

void KeyDecoder::finishCsi(unsigned char final, std::vector<int>& keys) {
    if (final == '~') {
        int number = 0;
        for (unsigned char c : params_) {
            if (c < '0' || c > '9') break;
            number = number * 10 + (c - '0');
            if (number > 1000) break;
        }
        keys.push_back(tildeKey(number));
    } else if (!params_.empty() && (params_[0] == '?' || params_[0] == '>') && final == 'c') {
        // The reply to our device attributes request: not a key.
        if (params_[0] == '?') ++replies_;
    } else if ((!params_.empty() && params_[0] == '?' && final == 'S') || final == 't') {
        // The replies to our sixel geometry and cell size queries.
    } else if (!params_.empty() && (params_[0] == '<' || params_[0] == '?' || params_[0] == '>')) {
        keys.push_back(kUnknownSequence);  // mouse reports and other replies
    } else {
        keys.push_back(letterKey(final));
    }
    params_.clear();
    state_ = State::ground;
}

void KeyDecoder::byte(unsigned char b, std::vector<int>& keys) {
    switch (state_) {
        case State::ground:
            if (b == 0x1b) {
                state_ = State::escape;
            } else if (b < 0x80) {
                keys.push_back(b);
            } else if (b >= 0xC2 && b <= 0xF4) {
                utf8Need_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
                utf8Code_ = b & (0x3F >> utf8Need_);
                utf8Min_ = utf8Need_ == 3 ? 0x10000 : utf8Need_ == 2 ? 0x800 : 0x80;
                state_ = State::utf8;
            } else {
                keys.push_back(kReplacement);
            }
            return;
        case State::escape:
            if (b == '[') {
                state_ = State::csi;
            } else if (b == 'O') {
                state_ = State::ss3;
            } else if (b == '_') {
                state_ = State::apc;
            } else if (b == 0x1b) {
                keys.push_back(0x1b);  // the first ESC was a key of its own
            } else if (b < 0x80) {
                keys.push_back(kAlt | b);
                state_ = State::ground;
            } else {
                keys.push_back(0x1b);
                state_ = State::ground;
                byte(b, keys);
            }
            return;
        case State::csi:
            if (b >= 0x40 && b <= 0x7E) {
                finishCsi(b, keys);
            } else if (b >= 0x20 && b <= 0x3F) {
                if (params_.size() < kMaxParams) params_.push_back(b);
            } else {
                // Not part of a sequence: the sequence so far is one unknown key.
                keys.push_back(kUnknownSequence);
                params_.clear();
                state_ = State::ground;
                if (b == 0x1b) state_ = State::escape;
            }
            return;
        case State::ss3:
            keys.push_back(b >= 0x40 && b <= 0x7E ? letterKey(b) : kUnknownSequence);
            state_ = State::ground;
            return;
        case State::apc:
            if (b == 'G') {
                state_ = State::reply;
                replyLength_ = 0;
                return;
            }
            keys.push_back(kAlt | '_');
            state_ = State::ground;
            byte(b, keys);
            return;
        case State::reply:
            if (b == 0x1b) {
                state_ = State::replyEscape;
            } else if (b == 0x07 || ++replyLength_ > kMaxReply) {
                state_ = State::ground;
            }
            return;
        case State::replyEscape:
            // ESC \ ends the reply; an ESC and anything else starts a sequence of its own.
            state_ = b == '\\' ? State::ground : State::escape;
            if (state_ == State::escape) byte(b, keys);
            return;
        case State::utf8:
            if ((b & 0xC0) != 0x80) {
                keys.push_back(kReplacement);
                state_ = State::ground;
                byte(b, keys);
                return;
            }
            utf8Code_ = (utf8Code_ << 6) | (b & 0x3F);
            if (--utf8Need_ == 0) {
                // Overlong forms and surrogates are not characters.
                const bool bad =
                    utf8Code_ < utf8Min_ || (utf8Code_ >= 0xD800 && utf8Code_ <= 0xDFFF) || utf8Code_ > 0x10FFFF;
                keys.push_back(bad ? kReplacement : utf8Code_);
                state_ = State::ground;
            }
            return;
    }
}

}  // namespace demo3d::display::term
