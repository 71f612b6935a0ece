# Every build folder of every clone on this machine shares one compiler
# cache: CI's fresh clone after a session, the sanitizer and fuzz folders
# beside the plain one, and a newcomer's second run then compile only what
# changed. The cache lives outside the clone (ccache's own default folder).
# Paths are rewritten relative to the source tree and the working folder is
# left out of the key, so two clones of one commit share their objects.
find_program(KESTROVA_CCACHE ccache)
if(KESTROVA_CCACHE)
  set(launcher "${CMAKE_COMMAND}" -E env
      "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros
      "${KESTROVA_CCACHE}")
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  # An object taken from the cache carries the debug information of the
  # clone that compiled it; with the clone's folder mapped to "." the
  # sanitizer reports and debuggers of every clone name files in their own
  # tree (build-asan/../src/...), never in a folder of another clone.
  add_compile_options(-fdebug-prefix-map=${CMAKE_SOURCE_DIR}=.)
endif()
