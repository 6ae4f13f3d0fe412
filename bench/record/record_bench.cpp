// What recording costs a headless run (seed 4660): encoding time per frame, file
// size per second of animation, and the same frames through gifsicle -O3.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/program.h"
#include "display/host.h"
#include "outputs/gif/delays.h"
#include "outputs/gif/encoder.h"
#include "outputs/gif/recorder.h"
#include "tests/support/tempdir.h"
#include "tests/support/testhost.h"

namespace {

using namespace demo3d;
using Clock = std::chrono::steady_clock;
using display::Time;

// How long a page lasts in both GIFs. The recorder and PlainGif must share it, or their files
// would not hold the same animation.
constexpr auto kPageHold = std::chrono::seconds(3);

// Passes the waits on and adds up the time the observer behind spends on them.
class Timed : public display::Observer {
public:
    // Keeps a reference only: the observer behind must outlive this one.
    explicit Timed(display::Observer& inner) : inner_(inner) {}
    // The clock is read right around the inner call, so the program's own drawing stays out of the
    // sum.
    void shown(const display::Framebuffer& s, display::Phase p, long n, Time now) override {
        const auto t = Clock::now();
        inner_.shown(s, p, n, now);
        spent += Clock::now() - t;
    }
    void finish(Time now) override {
        const auto t = Clock::now();
        inner_.finish(now);
        spent += Clock::now() - t;
    }
    // Adds up over one run; each iteration makes a new Timed, so it starts from zero.
    Clock::duration spent{};

private:
    display::Observer& inner_;
};

// Every screen whole and opaque, timed as our recorder times them: the input
// gifsicle gets to optimise.
class PlainGif : public display::Observer {
public:
    explicit PlainGif(const std::string& path) : out_(std::fopen(path.c_str(), "wb")) {}
    // Closes the file only if finish() never ran; finish() leaves out_ null.
    ~PlainGif() override {
        if (out_) std::fclose(out_);
    }
    // How long a screen lasts is known only when the next one comes, so each call writes the
    // screen before it, kept in pending_. The first call has none to write and only makes the
    // encoder, as the size is known from then on.
    void shown(const display::Framebuffer& s, display::Phase phase, long, Time now) override {
        const Time at = now + held_;
        if (!encoder_) {
            origin_ = at;
            // The callback holds this object's address and reads out_ at each write, so the object
            // must stay where it is and the file open until the encoder has finished. A short
            // write returns false.
            encoder_ = std::make_unique<outputs::GifEncoder>(
                s.width(), s.height(),
                [this](const std::uint8_t* d, std::size_t n) { return std::fwrite(d, 1, n, out_) == n; },
                outputs::GifEncoder::Frames::whole);
        } else {
            write(at);
        }
        pending_ = s.pixels();
        // Added after this screen's own start was taken, so it lengthens the page and moves
        // everything later. A page shown at 0 s, with the next screen at 0.1 s, ends at 3.1 s in
        // the file.
        if (display::isPage(phase)) held_ += kPageHold;
    }
    // The last screen has no successor to end it, so it is written here. The encoder finishes
    // before the file is closed, since it still writes through out_. At least one screen must have
    // been shown, as that is what makes the encoder.
    void finish(Time now) override {
        write(now + held_);
        encoder_->finish();
        std::fclose(out_);
        out_ = nullptr;
    }

private:
    // Passes the end as time since the first screen, not as a length. GIF delays count hundredths
    // of a second and a 25 ms frame is 2.5 of them, so lengths rounded one by one would drift.
    void write(Time end) { encoder_->addFrame(pending_.data(), static_cast<int>(delays_.next(end - origin_))); }
    std::FILE* out_;
    std::unique_ptr<outputs::GifEncoder> encoder_;
    outputs::DelayRounder delays_;
    std::vector<std::uint8_t> pending_;
    Time origin_{0};
    Time held_{0};
};

// The directory is made at the first call and shared by all later ones, so names must differ
// between files in use together.
std::string scratch(const std::string& name) {
    static testing::TempDir dir("bench");
    return dir.file(name);
}

// The seed is fixed, so iterations repeat the same animation and their file sizes can be compared.
void runHeadless(long frames, const std::vector<display::Observer*>& observers) {
    RunSettings settings;
    settings.seed = 4660;
    settings.frames = frames;
    testing::runHeadless(settings, observers);
}

// 25 ms a frame, the default delay in RunSettings, plus the two pages: 600 frames give 15 + 6 = 21
// seconds. A changed default must be changed here too.
double animationSeconds(long frames) { return frames * 0.025 + 2 * std::chrono::duration<double>(kPageHold).count(); }

// Manual time is the recorder's alone, not the run's.
void BM_Record(benchmark::State& state) {
    const long frames = state.range(0);
    const std::string path = scratch("record.gif");
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        outputs::GifRecorder recorder(path, kPageHold);
        std::string why;
        if (!recorder.prepare(why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        Timed timed(recorder);
        runHeadless(frames, {&timed});
        state.SetIterationTime(std::chrono::duration<double>(timed.spent).count());
        // Overwritten at each iteration; the counters below use the last one.
        bytes = std::filesystem::file_size(path);
    }
    std::filesystem::remove(path);
    // The two extra are the title and closing pages: 600 frames count as 602 items.
    state.SetItemsProcessed(state.iterations() * (frames + 2));
    state.counters["file_KB"] = static_cast<double>(bytes) / 1000;
    state.counters["KB_per_anim_s"] = static_cast<double>(bytes) / 1000 / animationSeconds(frames);
    // Seconds of animation written per second of work, pages included and not.
    state.counters["x_realtime"] =
        benchmark::Counter(animationSeconds(frames) * state.iterations(), benchmark::Counter::kIsRate);
    // A rate is divided by the total time, here the recorder's, hence the factor of iterations.
    // Pages are 6 of the 21 seconds at 600 frames yet only two screens, so this figure leaves them
    // out.
    state.counters["x_realtime_frames"] =
        benchmark::Counter(frames * 0.025 * state.iterations(), benchmark::Counter::kIsRate);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives the peak in kilobytes. It is the whole process's and never falls, so a later
    // benchmark also shows what an earlier one reached.
    state.counters["maxrss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_Record)->Arg(600)->Arg(6000)->UseManualTime()->Unit(benchmark::kMillisecond);

// One run feeding both our recorder and a plain GIF, then gifsicle -O3 on the
// plain one. Manual time is gifsicle's.
void BM_GifsicleO3(benchmark::State& state) {
#ifndef DEMO3D_GIFSICLE
    state.SkipWithError("gifsicle was not found when this was built");
    return;
#else
    const long frames = state.range(0);
    const std::string ours = scratch("ours.gif");
    const std::string plain = scratch("plain.gif");
    const std::string optimised = scratch("gifsicle.gif");
    for (auto _ : state) {
        outputs::GifRecorder recorder(ours, kPageHold);
        std::string why;
        if (!recorder.prepare(why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        PlainGif whole(plain);
        Timed timedOurs(recorder);
        Timed timedPlain(whole);
        // Both observers watch one run, so the two files hold the same screens. gifsicle needs the
        // plain file closed, which PlainGif::finish does; the object itself lives on to the end of
        // the iteration.
        runHeadless(frames, {&timedOurs, &timedPlain});
        const std::string command = std::string(DEMO3D_GIFSICLE) + " -O3 " + plain + " -o " + optimised;
        // Wall time around the command, so starting the process and its file reads and writes
        // count as gifsicle's.
        const auto t = Clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("gifsicle failed");
            return;
        }
        const double gifsicleSeconds = std::chrono::duration<double>(Clock::now() - t).count();
        state.SetIterationTime(gifsicleSeconds);
        const double oursSeconds = std::chrono::duration<double>(timedOurs.spent).count();
        state.counters["ours_KB"] = static_cast<double>(std::filesystem::file_size(ours)) / 1000;
        state.counters["plain_KB"] = static_cast<double>(std::filesystem::file_size(plain)) / 1000;
        state.counters["gifsicle_KB"] = static_cast<double>(std::filesystem::file_size(optimised)) / 1000;
        state.counters["ours_ms"] = oursSeconds * 1000;
        state.counters["plain_ms"] = std::chrono::duration<double>(timedPlain.spent).count() * 1000;
        // Above 1 our file is the larger: 500 KB against 400 KB gives 1.25.
        state.counters["ours_vs_gifsicle_size"] =
            static_cast<double>(std::filesystem::file_size(ours)) / std::filesystem::file_size(optimised);
    }
    for (const std::string& p : {ours, plain, optimised}) std::filesystem::remove(p);
#endif
}
// The counters are set inside the loop, not summed, so with more iterations only the last would
// show.
BENCHMARK(BM_GifsicleO3)->Arg(600)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
