// The pacer against lines of every kind, simulated: however slow or far the
// terminal, it is never more than a moment behind, and a line that can take
// more is kept busy.
#include "display/backends/terminal/pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

namespace demo3d::display::term {
namespace {

using namespace std::chrono_literals;

// A terminal at the far end of a line: it takes `rate` bytes a second, each
// way takes `latency`, and it answers a piece once it has taken all of it.
// The program always has more to send, as in an animation.
struct Line {
    Line(double r, Time l, bool a = true) : rate(r), latency(l), answers(a) {}
    double rate;
    Time latency;
    bool answers;

    struct Piece {
        Time arrives;
        std::size_t bytes;
    };
    std::deque<Piece> queue;
    std::deque<Time> answersDue;
    Time busyUntil{0};
    std::size_t sent = 0, taken = 0;
    std::size_t mostBehind = 0;  // bytes sent and not yet taken, at the worst moment

    // One millisecond of the line, from `t`.
    void step(Pacer& pacer, Time t) {
        while (!answersDue.empty() && answersDue.front() <= t) {
            pacer.answered(answersDue.front());
            answersDue.pop_front();
        }
        while (!queue.empty()) {
            const Piece& p = queue.front();
            const Time start = std::max(p.arrives, busyUntil);
            const Time done = start + std::chrono::duration_cast<Time>(std::chrono::duration<double>(p.bytes / rate));
            if (done > t) break;
            busyUntil = done;
            taken += p.bytes;
            if (answers) answersDue.push_back(done + latency);
            queue.pop_front();
        }
        const std::size_t budget = pacer.budget(t);
        // Unlimited: what the program makes in a millisecond, as far as the
        // system's queue for the terminal takes it.
        const std::size_t room =
            budget == Pacer::kUnlimited ? std::min<std::size_t>(4096, 20480 - (sent - taken)) : budget;
        if (room > 0) {
            const std::size_t bytes = room;
            pacer.sent(bytes, t, t);
            queue.push_back({t + latency, bytes});
            sent += bytes;
        }
        mostBehind = std::max(mostBehind, sent - taken);
    }
    void run(Pacer& pacer, Time from, Time to) {
        for (Time t = from; t < to; t += 1ms) step(pacer, t);
    }
};

struct LineCase {
    const char* name;
    double rate;
    Time latency;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class Lines : public ::testing::TestWithParam<LineCase> {};

TEST_P(Lines, NeverFarBehindAndKeptBusy) {
    const LineCase& c = GetParam();
    Line line{c.rate, c.latency};
    Pacer pacer;
    line.run(pacer, 1ms, 20s);
    // At most a second of the line on its way (or the smallest window, on a
    // line where a second holds less), half a second once it is fast.
    const double most = c.rate < 4000 ? std::max(c.rate, static_cast<double>(Pacer::kMinWindow)) : c.rate / 2;
    EXPECT_LE(static_cast<double>(line.mostBehind), most);
    EXPECT_GE(static_cast<double>(line.taken), 0.8 * c.rate * 20) << "the line idled";
}

INSTANTIATE_TEST_SUITE_P(Kinds, Lines,
                         ::testing::Values(LineCase{"Baud9600", 960, 0ms}, LineCase{"Baud2400Modem", 240, 30ms},
                                           LineCase{"Baud9600Far", 960, 100ms}, LineCase{"FarSsh", 200e3, 60ms},
                                           LineCase{"LocalEmulator", 50e6, 200us}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pacer, ATerminalThatNeverAnswersIsSentToAfterAWhile) {
    Line line{1e6, 0ms, false};
    Pacer pacer;
    line.run(pacer, 1ms, 1s);
    EXPECT_EQ(line.sent, Pacer::kFirstPiece) << "before the wait for an answer is over";
    EXPECT_EQ(pacer.budget(1s), 0u);
    line.run(pacer, 1s, Pacer::kNoAnswer + 100ms);
    EXPECT_EQ(pacer.budget(Pacer::kNoAnswer + 100ms), Pacer::kUnlimited);
}

TEST(Pacer, ATerminalThatStopsAnsweringIsSentNothingMore) {
    Line line{960, 0ms};
    Pacer pacer;
    line.run(pacer, 1ms, 5s);
    line.answers = false;  // a frozen session: what is on its way stays there
    line.run(pacer, 5s, 6s);
    const std::size_t sent = line.sent;
    line.run(pacer, 6s, 30s);
    EXPECT_EQ(line.sent, sent);
    EXPECT_EQ(pacer.budget(30s), 0u);
}

TEST(Pacer, AnAnswerThatComesLateStillPacesTheLine) {
    // 15 bytes a second: the first piece's answer comes after the wait for it,
    // when what the system queues for the terminal has gone out unpaced.
    Line line{15, 0ms};
    Pacer pacer;
    line.run(pacer, 1ms, 5s);
    ASSERT_TRUE(pacer.answers());
    const std::size_t sent = line.sent;
    line.run(pacer, 5s, 60s);
    EXPECT_EQ(line.sent, sent) << "sent while far behind";
}

TEST(Pacer, AnAnswerToNothingSentIsNoAnswer) {
    Pacer pacer;
    pacer.answered(1ms);  // the start-up probe's, say
    EXPECT_FALSE(pacer.answers());
    EXPECT_EQ(pacer.budget(2ms), Pacer::kFirstPiece);
}

}  // namespace
}  // namespace demo3d::display::term
