// Where this build's output files go, chosen here and nowhere else.
#include "outputs/file/outputfile.h"

#ifdef __EMSCRIPTEN__
#include "outputs/file/memoryfile.h"
#else
#include "outputs/file/diskfile.h"
#endif

namespace demo3d::outputs {

namespace {

#ifdef __EMSCRIPTEN__
// The page takes the files; the browser gives the program no disk.
using BuildsFile = MemoryFile;
#else
using BuildsFile = DiskFile;
#endif

}  // namespace

std::unique_ptr<OutputFile> makeOutputFile() { return std::make_unique<BuildsFile>(); }

std::string fileIdentity(const std::string& target) { return BuildsFile::identity(target); }

#if defined(__EMSCRIPTEN__) || defined(_WIN32)
bool isStandardOutput(const std::string& /*target*/) { return false; }
#else
bool isStandardOutput(const std::string& target) { return DiskFile::sameAsDescriptor(target, 1); }
#endif

}  // namespace demo3d::outputs
