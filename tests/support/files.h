// Files and tools as a test finds them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace demo3d::testing {

// The whole file, or "" when it cannot be read.
std::string readFile(const std::string& path);

// Whether `tool` is an executable on PATH; where, or "".
bool installed(const std::string& tool);
std::string toolPath(const std::string& tool);

// The size of the largest regular file process `pid` has open in folder
// `under`, named or not (an output not yet in place has no name); -1 when it
// has none. Only there: a child also holds what it inherited (a test runner's
// log, say), open before it did anything.
long long largestOpenFile(pid_t pid, const std::string& under);

// Polls `ok` until it holds or `limit` has passed; its last answer.
bool waitUntil(const std::function<bool()>& ok, std::chrono::milliseconds limit);

}  // namespace demo3d::testing
