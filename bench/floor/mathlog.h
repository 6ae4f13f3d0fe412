// The record the math-call logger writes for each call it passes on, read
// back by the floor benchmark.
#pragma once

#include <cstdint>

namespace demo3d::floorbench {

enum class MathCall : std::uint32_t { atan2, sincos, sin, cos, sqrt };
constexpr int kMathCalls = 5;
constexpr const char* kMathCallNames[kMathCalls] = {"atan2", "sincos", "sin", "cos", "sqrt"};

// The arguments as they were passed: atan2(a, b), the others of a.
struct LoggedCall {
    MathCall call;
    std::uint32_t unused;
    double a;
    double b;
};

// The file the logger writes to, from the environment of the program it is preloaded into.
constexpr const char* kLogVariable = "DEMO3D_MATHLOG";

}  // namespace demo3d::floorbench
