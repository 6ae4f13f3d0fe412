// Where there is no file system to write to (the browser), output files are
// kept in memory under the names given, once complete, until the page takes them.
#pragma once

#include <map>
#include <string>

namespace demo3d::display {

// Every file completed since the last call, by name; they are the caller's now.
std::map<std::string, std::string> takeMemoryFiles();

}  // namespace demo3d::display
