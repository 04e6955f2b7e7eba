# SPDX-License-Identifier: GPL-3.0-or-later
#
# One static library per subsystem folder. An area's core (qv_<area>) links
# Qt Core and other cores only; its views live in src/<area>/widgets and form
# qv_<area>_widgets. The link lines below are the dependency graph.

add_library(qv_common_cfg INTERFACE)
target_compile_features(qv_common_cfg INTERFACE cxx_std_20)
target_compile_options(qv_common_cfg INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
target_compile_definitions(qv_common_cfg INTERFACE
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_FOREACH
  QT_USE_QSTRINGBUILDER)
if(QV_SANITIZE)
  target_compile_options(qv_common_cfg INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(qv_common_cfg INTERFACE -fsanitize=address,undefined)
endif()

# Sources of an area are the .cpp/.h files directly in its folder; the
# widgets folder is a separate target.
function(_qv_area_sources out dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# qv_core_area(<area> [PUBLIC libs...] [PRIVATE libs...])
function(qv_core_area area)
  cmake_parse_arguments(A "" "" "PUBLIC;PRIVATE" ${ARGN})
  _qv_area_sources(_src ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(qv_${area} STATIC ${_src})
  target_include_directories(qv_${area} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(qv_${area} PUBLIC qv_common_cfg Qt6::Core ${A_PUBLIC} PRIVATE ${A_PRIVATE})
  foreach(lib IN LISTS A_PUBLIC A_PRIVATE)
    if(lib MATCHES "Widgets|_widgets$|Qt6::Gui$")
      message(FATAL_ERROR "core area ${area} may not link ${lib}")
    endif()
  endforeach()
endfunction()

# qv_widgets_area(<area> [PUBLIC libs...] [PRIVATE libs...]) — called from src/<area>/widgets.
function(qv_widgets_area area)
  cmake_parse_arguments(A "" "" "PUBLIC;PRIVATE" ${ARGN})
  _qv_area_sources(_src ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT _src)
    # A widgets folder with nothing in it yet still gives the target that
    # later libraries link.
    add_library(qv_${area}_widgets INTERFACE)
    target_link_libraries(qv_${area}_widgets INTERFACE qv_common_cfg qv_${area} Qt6::Widgets ${A_PUBLIC})
    return()
  endif()
  add_library(qv_${area}_widgets STATIC ${_src})
  target_include_directories(qv_${area}_widgets PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(qv_${area}_widgets PUBLIC qv_common_cfg qv_${area} Qt6::Widgets ${A_PUBLIC} PRIVATE ${A_PRIVATE})
endfunction()

# qv_test_area(<area> LIBS libs... [WIDGETS]) — called from tests/<area>.
# Every *.cpp of the folder forms one executable test_<area>; its cases are
# registered one by one with ctest. Each test process runs in a throw-away
# home (tests/support/TestMain.cpp).
function(qv_test_area area)
  cmake_parse_arguments(A "WIDGETS" "" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    return()
  endif()
  set(_t test_${area})
  add_executable(${_t} ${_src})
  set_target_properties(${_t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(A_WIDGETS)
    target_link_libraries(${_t} PRIVATE qv_testsupport_widgets ${A_LIBS})
  else()
    target_link_libraries(${_t} PRIVATE qv_testsupport ${A_LIBS})
  endif()
  target_compile_definitions(${_t} PRIVATE
    QV_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${_t}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
