# The kinds of target in this tree. Each takes the sources of its own folder unless SOURCES is
# given, links what follows DEPENDS, and gets Qt Widgets when marked QT.

include(GoogleTest)

set(KIV_SYSTEM_DIR ${PROJECT_BINARY_DIR}/bin)
set(KIV_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
set(KIV_INSTALL_DIR lib/kiv)
file(MAKE_DIRECTORY ${KIV_SYSTEM_DIR} ${KIV_GENERATED_DIR})

# What `make install` installs: the programs with their files, and no samples or tests.
add_custom_target(programs)
# The system directory with its samples, and no tests.
add_custom_target(system)
add_dependencies(system programs)

# kiv_system_files(names...): files that the build puts in the system directory itself. Users run
# the samples there, so it also holds what their runs leave, which no test may take for the system's.
function(kiv_system_files)
  set_property(GLOBAL APPEND PROPERTY kiv_system_files ${ARGN})
endfunction()

# Lists them, one a line, for the tests: after every folder has named its own.
function(kiv_list_system_files)
  get_property(names GLOBAL PROPERTY kiv_system_files)
  list(JOIN names "\n" lines)
  file(GENERATE OUTPUT ${KIV_GENERATED_DIR}/system_files.txt CONTENT "${lines}\n")
endfunction()

add_library(kiv_settings INTERFACE)
target_include_directories(kiv_settings INTERFACE ${PROJECT_SOURCE_DIR}/src ${KIV_GENERATED_DIR})
target_compile_definitions(kiv_settings INTERFACE QT_NO_KEYWORDS)
target_link_libraries(kiv_settings INTERFACE fmt::fmt)

if(KIV_SANITIZE)
  add_library(leak_suppressions OBJECT ${CMAKE_CURRENT_LIST_DIR}/leak_suppressions.cpp)
  target_link_libraries(kiv_settings INTERFACE leak_suppressions $<TARGET_OBJECTS:leak_suppressions>)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cmake)

# Adds every folder below the given ones that has a CMakeLists.txt.
function(kiv_add_folders)
  foreach(top IN LISTS ARGN)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${top}/CMakeLists.txt)
    foreach(list IN LISTS lists)
      cmake_path(GET list PARENT_PATH folder)
      add_subdirectory(${folder})
    endforeach()
  endforeach()
endfunction()

macro(_kiv_read_arguments)
  cmake_parse_arguments(arg "QT;SERIAL" "LABEL;TIMEOUT" "SOURCES;DEPENDS;RUNS" ${ARGN})
  if(NOT arg_SOURCES)
    file(GLOB arg_SOURCES CONFIGURE_DEPENDS *.cpp)
  endif()
  set(headers std)
  if(arg_QT)
    set(headers qt)
    list(APPEND arg_DEPENDS Qt6::Widgets)
  endif()
endmacro()

macro(_kiv_finish_target target)
  target_link_libraries(${target} PUBLIC kiv_settings ${arg_DEPENDS})
  kiv_use_precompiled_headers(${target} ${headers})
  if(arg_RUNS)
    add_dependencies(${target} ${arg_RUNS})
  endif()
endmacro()

# kiv_library(name [QT] [SOURCES ...] [DEPENDS ...]). A main.cpp is left to kiv_program.
function(kiv_library name)
  _kiv_read_arguments(${ARGN})
  list(FILTER arg_SOURCES EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${arg_SOURCES})
  _kiv_finish_target(${name})
endfunction()

# kiv_program(name [QT] [SOURCES ...] [DEPENDS ...] [RUNS targets]): a deliverable of the system
# directory, from main.cpp.
function(kiv_program name)
  _kiv_read_arguments(SOURCES main.cpp ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  _kiv_finish_target(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KIV_SYSTEM_DIR} ENABLE_EXPORTS OFF)
  install(TARGETS ${name} RUNTIME DESTINATION ${KIV_INSTALL_DIR})
  add_dependencies(programs ${name})
  kiv_system_files($<TARGET_FILE_NAME:${name}>)
endfunction()

# kiv_loaded_program(name [DEPENDS ...]): as kiv_program, but main.cpp, with Kiv_Program_Main in
# the place of main, is built into <name>.so beside the program. The program itself is the first
# stage in src/platform/loader, which needs almost no library: it holds the end signals while the
# body's libraries load, so that a signal in its first milliseconds still ends it in order.
function(kiv_loaded_program name)
  _kiv_read_arguments(SOURCES main.cpp ${ARGN})
  add_library(${name}_body MODULE ${arg_SOURCES})
  _kiv_finish_target(${name}_body)
  target_link_options(${name}_body PRIVATE LINKER:--exclude-libs,ALL)
  set_target_properties(${name}_body PROPERTIES PREFIX "" OUTPUT_NAME ${name}
                        LIBRARY_OUTPUT_DIRECTORY ${KIV_SYSTEM_DIR})
  install(TARGETS ${name}_body LIBRARY DESTINATION ${KIV_INSTALL_DIR})

  add_executable(${name} ${PROJECT_SOURCE_DIR}/src/platform/loader/main.cpp
                         ${PROJECT_SOURCE_DIR}/src/platform/loader/body_failure.cpp
                         ${PROJECT_SOURCE_DIR}/src/platform/log_opening.cpp
                         ${PROJECT_SOURCE_DIR}/src/platform/end_signals.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
  target_compile_definitions(${name} PRIVATE KIV_PROGRAM_BODY="${name}.so")
  # Nothing but the C library to load before the signals are held. A sanitizer's run-time brings
  # its own operator new and delete, which a C++ library linked into the stage would split in two.
  target_link_options(${name} PRIVATE LINKER:--as-needed)
  if(NOT KIV_SANITIZE)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KIV_SYSTEM_DIR} ENABLE_EXPORTS OFF)
  # The stage carries its body's checksum, so it is linked and sealed again whenever the body is.
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${KIV_SYSTEM_DIR}/${name}.so)
  add_custom_command(TARGET ${name} POST_BUILD
                     COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/seal-body
                             $<TARGET_FILE:${name}> ${KIV_SYSTEM_DIR}/${name}.so
                     VERBATIM)
  add_dependencies(${name} ${name}_body)
  install(TARGETS ${name} RUNTIME DESTINATION ${KIV_INSTALL_DIR})
  add_dependencies(programs ${name})
  kiv_system_files($<TARGET_FILE_NAME:${name}> $<TARGET_FILE_NAME:${name}_body>)
endfunction()

# kiv_sample(name [DEPENDS ...]): an application of examples/. Its sources make a program that
# writes the application into the system directory, and the build runs that program.
function(kiv_sample name)
  _kiv_read_arguments(${ARGN})
  list(APPEND arg_DEPENDS program_builder)
  add_executable(write_${name} ${arg_SOURCES})
  _kiv_finish_target(write_${name})
  add_custom_command(OUTPUT written.stamp
                     COMMAND write_${name} ${KIV_SYSTEM_DIR}
                     COMMAND ${CMAKE_COMMAND} -E touch written.stamp
                     DEPENDS write_${name} COMMENT "Writing the sample ${name}")
  add_custom_target(sample_${name} ALL DEPENDS written.stamp)
  add_dependencies(system sample_${name})
endfunction()

# kiv_test(name LABEL label [QT] [SERIAL] [TIMEOUT s] [SOURCES ...] [DEPENDS ...] [RUNS targets]):
# SERIAL tests run while no other test does.
# CTest gives each case a process of its own. RUNS names the programs that the tests start.
function(kiv_test name)
  _kiv_read_arguments(TIMEOUT 120 ${ARGN})
  string(APPEND headers _test)
  list(APPEND arg_DEPENDS test_main)
  add_executable(${name} ${arg_SOURCES})
  _kiv_finish_target(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/test-bin)
  set(serial FALSE)
  if(arg_SERIAL)
    set(serial TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                       PROPERTIES LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT} RUN_SERIAL ${serial})
endfunction()

# kiv_figure(name [QT] [DEPENDS ...] [RUNS targets]): bench/<name>.cpp, run by `make bench`.
function(kiv_figure name)
  string(REPLACE "-" "_" stem ${name})
  _kiv_read_arguments(SOURCES ${stem}.cpp ${ARGN})
  list(APPEND arg_DEPENDS bench_support)
  add_executable(bench_${stem} ${arg_SOURCES})
  _kiv_finish_target(bench_${stem})
  set_target_properties(bench_${stem} PROPERTIES OUTPUT_NAME ${name}
                        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench-bin)
endfunction()

# kiv_preload(name): <name>.cpp as a library that programs started by tests preload in place of
# some C library calls, with the library <name>_setting that names it to the tests
# (setting.cpp, through the definition given). It is loaded before any sanitizer run-time, so it
# carries none.
function(kiv_preload name definition)
  add_library(${name} SHARED ${name}.cpp)
  target_compile_options(${name} PRIVATE -fno-sanitize=all)
  target_link_options(${name} PRIVATE -fno-sanitize=all)
  target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/test-bin)
  kiv_library(${name}_setting SOURCES setting.cpp DEPENDS test_support)
  target_compile_definitions(${name}_setting PRIVATE ${definition}="$<TARGET_FILE:${name}>")
  add_dependencies(${name}_setting ${name})
  set_source_files_properties(setting.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# kiv_fuzzer(name [QT] [DEPENDS ...]): fuzz/<name>.cpp, run by `make fuzz`. Other builds compile it
# without linking, so that it cannot rot.
function(kiv_fuzzer name)
  _kiv_read_arguments(SOURCES ${name}.cpp ${ARGN})
  if(KIV_FUZZ)
    add_executable(fuzz_${name} ${arg_SOURCES})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES OUTPUT_NAME ${name}
                          RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz-bin)
  else()
    add_library(fuzz_${name} OBJECT ${arg_SOURCES})
  endif()
  _kiv_finish_target(fuzz_${name})
  add_dependencies(fuzzers fuzz_${name})
endfunction()
add_custom_target(fuzzers)
