// Preloaded into a run of demo3d: passes every double-precision math-library
// call the program makes on to libm, and writes each one with its arguments
// to the file named by DEMO3D_MATHLOG.
#include "bench/floor/mathlog.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using demo3d::floorbench::LoggedCall;
using demo3d::floorbench::MathCall;

// Stands between a program and libm: each exported function below bears a libm name, records its
// arguments in the one shared Log, then calls the real function. Records gather in memory and go
// to the file a chunk at a time, the last part when the Log is destroyed at exit. The file is bare
// LoggedCall records with no header, so its size gives their number. Nothing locks the buffer, so
// the calls have to come from one thread.
class Log {
public:
    ~Log() {
        flush();
        if (file_) std::fclose(file_);
    }
    void add(MathCall call, double a, double b = 0) {
        if (!file_) open();
        calls_.push_back({call, 0, a, b});
        if (calls_.size() == kChunk) flush();
    }

private:
    // 65536 records of 24 bytes, about 1.5 MB for each write.
    static constexpr std::size_t kChunk = 1 << 16;

    void open() {
        const char* path = std::getenv(demo3d::floorbench::kLogVariable);
        file_ = path ? std::fopen(path, "wb") : nullptr;
        if (!file_) {
            std::fprintf(stderr, "mathlog: cannot write %s\n", path ? path : "(DEMO3D_MATHLOG not set)");
            // Ends the whole program, so a run that can't be logged doesn't pass for a good one.
            std::abort();
        }
        calls_.reserve(kChunk);
    }
    void flush() {
        if (!file_ || calls_.empty()) return;
        if (std::fwrite(calls_.data(), sizeof(LoggedCall), calls_.size(), file_) != calls_.size()) std::abort();
        calls_.clear();
    }

    std::FILE* file_ = nullptr;
    std::vector<LoggedCall> calls_;
};

Log& log() {
    static Log instance;
    return instance;
}

template <class F>
F real(const char* name) {
    // RTLD_NEXT searches the libraries after this one; a plain lookup could find the wrapper
    // itself and recurse without end.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

double atan2(double y, double x) noexcept {
    static auto next = real<double (*)(double, double)>("atan2");
    log().add(MathCall::atan2, y, x);
    return next(y, x);
}

void sincos(double x, double* s, double* c) noexcept {
    static auto next = real<void (*)(double, double*, double*)>("sincos");
    log().add(MathCall::sincos, x);
    next(x, s, c);
}

double sin(double x) noexcept {
    static auto next = real<double (*)(double)>("sin");
    log().add(MathCall::sin, x);
    return next(x);
}

double cos(double x) noexcept {
    static auto next = real<double (*)(double)>("cos");
    log().add(MathCall::cos, x);
    return next(x);
}

double sqrt(double x) noexcept {
    static auto next = real<double (*)(double)>("sqrt");
    log().add(MathCall::sqrt, x);
    return next(x);
}

}  // extern "C"
