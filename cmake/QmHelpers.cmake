# qm_optimise(<target>)
# With QM_OPTIMISED_LIBS, the target's own files compile with -O1 in a Debug
# build (scripts/suite_build's): the sanitised suite's libraries, whose code every test, run of
# the program and fuzz input spends its time in, run several times as fast,
# while the tests' own files stay unoptimised (they cost compilation, not
# running time).
function(qm_optimise target)
  if(QM_OPTIMISED_LIBS)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O1>)
  endif()
endfunction()

# qm_module(<name> [DEPS <targets>...])
# Builds every .cpp below the calling folder into the static library qm_<name>
# (a folder with no sources yet becomes an interface library). Headers are
# included from the repository root: #include "core/msg_object.h".
function(qm_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(qm_${name} STATIC ${srcs})
    target_include_directories(qm_${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(qm_${name} PUBLIC ${ARG_DEPS})
    qm_optimise(qm_${name})
  else()
    add_library(qm_${name} INTERFACE)
    target_include_directories(qm_${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(qm_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# qm_link_closure(<target> <out-var>)
# The game libraries (qm_*) a target links, directly or through the libraries
# it declares, itself included: the layers a test binary of that folder may use.
function(qm_link_closure target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    if(libs)
      string(REGEX MATCHALL "qm_[a-z_]+" names "${libs}")
      list(APPEND todo ${names})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# qm_tool(<name> DEPS <game libraries>...), in tools/<name>/CMakeLists.txt:
# the tool's code (every .cpp of the folder but main.cpp) becomes the library
# qm_tool_<name>, which tests and fuzz targets link; main.cpp becomes the
# program <name>, built into <build>/tools/ beside the other tools.
function(qm_tool name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  add_library(qm_tool_${name} STATIC ${srcs})
  target_include_directories(qm_tool_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(qm_tool_${name} PUBLIC ${ARG_DEPS})
  qm_optimise(qm_tool_${name})
  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE qm_tool_${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  set_property(GLOBAL APPEND PROPERTY QM_TOOL_LIBS qm_tool_${name})
endfunction()

# In a folder whose own code is never fuzzed (the tests, the benchmarks), its
# files keep the sanitisers but not the fuzzer's coverage marks, which cost
# about a third of a test file's compile time and slow every comparison it
# runs; the libraries it links keep theirs, so the fuzz targets share them.
macro(qm_drop_fuzz_coverage)
  if(FUZZ)
    get_directory_property(_qm_options COMPILE_OPTIONS)
    list(TRANSFORM _qm_options REPLACE "^${QM_FUZZ_COVERAGE_OPTION}$" "-fsanitize=address,undefined")
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_qm_options}")
  endif()
endmacro()

# The Python interpreter the tests run with: Python3_EXECUTABLE as CMake
# finds it, then the interpreter that one starts where it is only a launcher
# (a version manager's shim script costs about a second of processor time
# at each start, more than many a test it would start, and the suite starts
# a few hundred). Found once and kept in the cache.
macro(qm_find_python)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  if(NOT EXISTS "${QM_PYTHON}"
     OR NOT (Python3_EXECUTABLE STREQUAL QM_PYTHON_LAUNCHER OR Python3_EXECUTABLE STREQUAL QM_PYTHON))
    execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
                    OUTPUT_VARIABLE qm_python_found OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE qm_python_status ERROR_QUIET)
    if(NOT qm_python_status EQUAL 0 OR NOT EXISTS "${qm_python_found}")
      set(qm_python_found "${Python3_EXECUTABLE}")
    endif()
    set(QM_PYTHON "${qm_python_found}" CACHE INTERNAL "the Python interpreter the tests run with")
    set(QM_PYTHON_LAUNCHER "${Python3_EXECUTABLE}" CACHE INTERNAL "what QM_PYTHON was found from")
  endif()
  set(Python3_EXECUTABLE "${QM_PYTHON}")
endmacro()
