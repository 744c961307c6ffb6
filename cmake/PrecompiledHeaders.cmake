# Four sets of outside headers, each compiled once for the whole tree: std, qt, std_test, qt_test.
# None holds a header of ours, so no change of ours rebuilds them.

set(std_headers <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <deque>
    <filesystem> <functional> <map> <memory> <mutex> <optional> <set> <span> <string> <string_view>
    <thread> <unordered_map> <utility> <variant> <vector> <fmt/format.h>)
set(qt_headers ${std_headers} <QApplication> <QImage> <QKeyEvent> <QPainter> <QPointer>
    <QStyleOption> <QTimer> <QWidget>)
set(std_test_headers ${std_headers} <gmock/gmock.h>)
set(qt_test_headers ${qt_headers} <gmock/gmock.h>)

file(CONFIGURE OUTPUT ${KIV_GENERATED_DIR}/empty.cpp CONTENT "")
foreach(set std qt std_test qt_test)
  add_library(headers_${set} OBJECT ${KIV_GENERATED_DIR}/empty.cpp)
  target_precompile_headers(headers_${set} PRIVATE ${${set}_headers})
  target_link_libraries(headers_${set} PRIVATE kiv_settings)
  if(set MATCHES "qt")
    target_link_libraries(headers_${set} PRIVATE Qt6::Widgets)
  endif()
  if(set MATCHES "test")
    target_link_libraries(headers_${set} PRIVATE GTest::gmock)
  endif()
endforeach()

function(kiv_use_precompiled_headers target set)
  target_precompile_headers(${target} REUSE_FROM headers_${set})
  # A target whose own macros rule the set out simply compiles the headers.
  target_compile_options(${target} PRIVATE -Wno-error=invalid-pch)
endfunction()
