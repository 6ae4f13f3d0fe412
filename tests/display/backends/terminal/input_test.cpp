// The key decoder: every key, however many bytes it sends, is one key code.
#include "display/backends/terminal/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace demo3d::display::term {
namespace {

struct DecodeCase {
    const char* name;
    std::vector<std::string> chunks;  // as they arrive, one read each
    std::vector<int> keys;            // after the last chunk and a timeout
};

std::vector<int> decode(const std::vector<std::string>& chunks, bool flushAtEnd = true) {
    KeyDecoder d;
    std::vector<int> keys;
    for (const std::string& c : chunks) d.feed(reinterpret_cast<const unsigned char*>(c.data()), c.size(), keys);
    if (flushAtEnd) d.flush(keys);
    return keys;
}

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, EachKeyIsOneCode) { EXPECT_EQ(decode(GetParam().chunks), GetParam().keys); }

INSTANTIATE_TEST_SUITE_P(
    Keys, Decode,
    ::testing::Values(
        DecodeCase{"plain", {"ab "}, {'a', 'b', ' '}}, DecodeCase{"controls", {"\r\x7f\x1c"}, {'\r', 0x7f, 0x1c}},
        DecodeCase{"arrows", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {kUp, kDown, kRight, kLeft}},
        DecodeCase{"arrowSplitEverywhere", {"\x1b", "[", "A", "x"}, {kUp, 'x'}},
        DecodeCase{"applicationCursor", {"\x1bOA\x1bOH"}, {kUp, kHome}},
        DecodeCase{"modifiedArrow", {"\x1b[1;5C"}, {kRight}},
        DecodeCase{"functionKeys", {"\x1bOP\x1b[15~\x1b[24~"}, {kF1, kF1 + 4, kF1 + 11}},
        DecodeCase{"editingKeys", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {kInsert, kDelete, kPageUp, kPageDown}},
        DecodeCase{"splitTilde", {"\x1b[2", "4", "~"}, {kF1 + 11}},
        DecodeCase{"unknownSequence", {"\x1b[99z."}, {kUnknownSequence, '.'}},
        DecodeCase{"utf8TwoThreeFour", {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"}, {0xE9, 0x20AC, 0x1F600}},
        DecodeCase{"utf8Split", {"\xe2", "\x82", "\xac"}, {0x20AC}},
        DecodeCase{"utf8Broken", {"\xe2\x82x"}, {0xFFFD, 'x'}}, DecodeCase{"utf8Overlong", {"\xe0\x80\xaf"}, {0xFFFD}},
        DecodeCase{"strayContinuation", {"\x80q"}, {0xFFFD, 'q'}}, DecodeCase{"loneEscape", {"\x1b"}, {0x1b}},
        DecodeCase{"twoEscapes", {"\x1b\x1b"}, {0x1b, 0x1b}},
        DecodeCase{"escapeThenArrow", {"\x1b\x1b[A"}, {0x1b, kUp}}, DecodeCase{"altLetter", {"\x1bx"}, {kAlt | 'x'}},
        DecodeCase{"cutSequenceAtTimeout", {"\x1b[1;"}, {kUnknownSequence}},
        DecodeCase{"altUnderscore", {"\x1b_x\x1b_"}, {kAlt | '_', 'x', kAlt | '_'}},
        // Replies to the start-up probe that come after it gave up waiting.
        DecodeCase{"lateProbeReplies", {"\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c"}, {}},
        DecodeCase{"lateRepliesAmongKeys", {"a\x1b_Gi=31;EINVAL:bad\x1b\\b\x1b[?1;2c\x1b[>1;10;0cc"}, {'a', 'b', 'c'}},
        DecodeCase{"replyEndedByBell", {"\x1b_Gi=31;OK\ax"}, {'x'}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Decoder, WaitsForTheRestOfASequence) {
    KeyDecoder d;
    std::vector<int> keys;
    d.feed(reinterpret_cast<const unsigned char*>("\x1b["), 2, keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(d.pending());
    d.feed(reinterpret_cast<const unsigned char*>("D"), 1, keys);
    EXPECT_EQ(keys, std::vector<int>{kLeft});
    EXPECT_FALSE(d.pending());
}

// A slow link: the replies come in pieces, with the key timeout passing
// between them, and the decoder never waits on them as on a key.
TEST(Decoder, RepliesInPiecesAcrossTimeoutsAreNoKeys) {
    KeyDecoder d;
    std::vector<int> keys;
    for (const std::string piece : {"\x1b_Gi=3", "1;OK\x1b", "\\\x1b[?6", "2;4", "c", "x"}) {
        d.feed(reinterpret_cast<const unsigned char*>(piece.data()), piece.size(), keys);
        if (!d.pending()) d.flush(keys);
    }
    EXPECT_EQ(keys, std::vector<int>{'x'});
}

TEST(Decoder, CountsTheDeviceAttributesReplies) {
    // Each says the terminal has taken what came before our request; the
    // other replies and the keys around them say nothing of that.
    const struct {
        std::vector<std::string> chunks;
        long replies;
        std::vector<int> keys;
    } cases[] = {
        {{"\x1b[?62;22c"}, 1, {}},
        {{"a\x1b[?64;1;2;6;22cb\x1b[?6c"}, 2, {'a', 'b'}},
        {{"\x1b[?6", "2;2", "2c"}, 1, {}},
        {{"\x1b[>1;10;0c\x1b_Gi=31;OK\x1b\\"}, 0, {}},
        {{"\x1b[1;5R\x1b[c"}, 0, {kF1 + 2, kUnknownSequence}},
    };
    for (const auto& c : cases) {
        KeyDecoder d;
        std::vector<int> keys;
        for (const std::string& chunk : c.chunks)
            d.feed(reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size(), keys);
        EXPECT_EQ(d.replies(), c.replies) << c.chunks[0];
        EXPECT_EQ(keys, c.keys) << c.chunks[0];
    }
}

TEST(Decoder, RunawaySequenceEndsAsOneKey) {
    const std::string longOne = "\x1b[" + std::string(200, '1') + "~a";
    EXPECT_EQ(decode({longOne}), (std::vector<int>{kUnknownSequence, 'a'}));
}

}  // namespace
}  // namespace demo3d::display::term
