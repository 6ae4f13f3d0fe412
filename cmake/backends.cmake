# The registry of backends, written from what each backend's module.cmake adds.

# demo3d_backend(NAME RANK N [ROW SYMBOL] [OPTIONS SYMBOL]): a backend's
# module.cmake adds its row (a BackendType) to the registry; `auto` tries them
# from the lowest rank up. Without ROW the build has no such backend, and its
# OPTIONS (a BackendOptions) are refused by name.
function(demo3d_backend name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "RANK;ROW;OPTIONS" "")
  set_property(GLOBAL APPEND PROPERTY DEMO3D_BACKENDS "${arg_RANK}|${name}|${arg_ROW}|${arg_OPTIONS}")
endfunction()

# After every module: the registry's lists (backendlist.cpp in the build).
function(demo3d_write_backend_list target)
  get_property(backends GLOBAL PROPERTY DEMO3D_BACKENDS)
  list(SORT backends COMPARE NATURAL)
  set(declarations "")
  set(built "")
  set(absent "")
  set(absentCount 0)
  foreach(backend ${backends})
    string(REPLACE "|" ";" fields "${backend}")
    list(GET fields 1 name)
    list(GET fields 2 row)
    list(GET fields 3 options)
    if(row)
      string(APPEND declarations "extern const BackendType ${row};\n")
      string(APPEND built "    &${row},\n")
    else()
      set(pointer nullptr)
      if(options)
        string(APPEND declarations "extern const BackendOptions ${options};\n")
        set(pointer "&${options}")
      endif()
      string(APPEND absent "    AbsentBackend{\"${name}\", ${pointer}},\n")
      math(EXPR absentCount "${absentCount} + 1")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/backendlist.cpp @ONLY CONTENT [=[
// Written by CMake from the backends' module.cmake files.
#include <array>

#include "display/backend.h"

namespace demo3d::display {

@declarations@
namespace {

const BackendType* const kBuilt[] = {
@built@};

const std::array<AbsentBackend, @absentCount@> kAbsent{{
@absent@}};

}  // namespace

std::span<const BackendType* const> backendTypes() { return kBuilt; }
std::span<const AbsentBackend> absentBackends() { return kAbsent; }

}  // namespace demo3d::display
]=])
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/backendlist.cpp)
endfunction()
