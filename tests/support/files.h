// Files and tools as a test finds them.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace demo3d::testing {

// The whole file, or "" when it cannot be read.
std::string readFile(const std::string& path);

// Whether `tool` is an executable on PATH.
bool installed(const std::string& tool);

// Polls `ok` until it holds or `limit` has passed; its last answer.
bool waitUntil(const std::function<bool()>& ok, std::chrono::milliseconds limit);

}  // namespace demo3d::testing
