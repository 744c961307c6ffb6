# Language level, warnings and sanitizers, the same for every target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

set(KIV_SANITIZE "" CACHE STRING "Comma-separated list for -fsanitize")
option(KIV_FUZZ "Build the fuzz targets (needs Clang)" OFF)

# Prices must not depend on whether the processor can fuse a multiplication and an addition.
add_compile_options(-fPIC -fno-semantic-interposition -pthread -ffp-contract=off)
add_link_options(-pthread -fuse-ld=mold)
# Debug sections are kept, for the sanitizers' and debuggers' file and line, but compressed: the
# tests link the run-time into each of their programs, and a sanitizer build is otherwise several
# times the size of its sources' objects.
add_link_options(-Wl,--compress-debug-sections=zlib)

add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 raises the others falsely inside std::string and std::optional once it optimises.
  add_compile_options(-Werror -Wno-restrict -Wno-maybe-uninitialized -Wno-array-bounds
                      -Wno-stringop-overflow -Wno-stringop-overread -Wno-free-nonheap-object)
endif()

if(KIV_SANITIZE)
  add_compile_options(-fsanitize=${KIV_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # Not position-independent: the undefined-behaviour checks give every check a record that
  # points at its source, and a program that may be loaded anywhere carries a relocation for each
  # of them, millions in a test program and a third of its size.
  add_link_options(-fsanitize=${KIV_SANITIZE} -no-pie)
endif()
if(KIV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The settings let checkouts in different places share one cache, precompiled headers included.
find_program(KIV_CCACHE ccache)
if(KIV_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1 CCACHE_INODECACHE=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${KIV_CCACHE})
endif()
