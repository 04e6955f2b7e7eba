# SPDX-License-Identifier: GPL-3.0-or-later
#
# One static library per subsystem folder. An area's core (qv_<area>) links
# Qt Core and other cores only; its views live in src/<area>/widgets and form
# qv_<area>_widgets. The link lines below are the dependency graph.

add_library(qv_common_cfg INTERFACE)
target_compile_features(qv_common_cfg INTERFACE cxx_std_20)
target_compile_options(qv_common_cfg INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
  $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>)
# Const and non-const iterators stay apart everywhere.
target_compile_definitions(qv_common_cfg INTERFACE
  QT_NO_URL_CAST_FROM_STRING
  QT_STRICT_ITERATORS
  QT_NO_FOREACH
  QT_USE_QSTRINGBUILDER)
# The program's own code spells every text conversion out (no implicit 8-bit
# <-> QString): linked privately by every area library and the program, so
# headers compile either way and tests may compare with plain literals.
add_library(qv_text_guards INTERFACE)
target_compile_definitions(qv_text_guards INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY)
# Tests, their support code and the benchmarks: the same, except that string
# literals may still become a QString (test tables read far better as plain
# literals); 8-bit data held in variables never converts on its own.
add_library(qv_test_text_guards INTERFACE)
target_compile_definitions(qv_test_text_guards INTERFACE
  QT_RESTRICTED_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY)
if(QV_SANITIZE)
  target_compile_options(qv_common_cfg INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(qv_common_cfg INTERFACE -fsanitize=address,undefined)
endif()

# Each area's headers are reached through an include folder that holds that
# area alone (<build>/areas/<area>/<area> links to src/<area>), handed on by
# the link lines: an area's code sees the headers of its own area and of the
# areas it links (all listed before it), and a library's users those of its
# PUBLIC links only, so a header that needs another area's says so by linking
# it PUBLIC. The folders apply to the areas' targets alone (QV_AREA set);
# tests and benchmarks include from src/ as a whole.
function(qv_area_includes target area)
  set(_root ${CMAKE_BINARY_DIR}/areas/${area})
  if(NOT IS_SYMLINK ${_root}/${area})
    file(MAKE_DIRECTORY ${_root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${area} ${_root}/${area} SYMBOLIC)
  endif()
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<$<BOOL:$<TARGET_PROPERTY:QV_AREA>>:${_root}>)
  else()
    set_target_properties(${target} PROPERTIES QV_AREA ${area})
    target_include_directories(${target} PUBLIC $<$<BOOL:$<TARGET_PROPERTY:QV_AREA>>:${_root}>)
  endif()
endfunction()

# Sources of an area are the .cpp/.h files directly in its folder; the
# widgets folder is a separate target.
function(_qv_area_sources out dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# An area may link only areas defined before it in QV_AREAS (and a widgets
# library its own core): checked for every qv_* library on its link line.
function(_qv_check_order area)
  list(FIND QV_AREAS ${area} _own)
  if(_own LESS 0)
    message(FATAL_ERROR "area ${area} is not listed in QV_AREAS (src/CMakeLists.txt)")
  endif()
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "^qv_(.+)$" AND NOT lib STREQUAL "qv_common_cfg")
      string(REGEX REPLACE "_widgets$" "" _other ${CMAKE_MATCH_1})
      list(FIND QV_AREAS ${_other} _pos)
      if(_pos LESS 0 OR _pos GREATER _own OR (_pos EQUAL _own AND NOT lib STREQUAL "qv_${area}"))
        message(FATAL_ERROR "area ${area} may not link ${lib}: an area links only areas listed before it in QV_AREAS")
      endif()
    endif()
  endforeach()
endfunction()

# Every target a library reaches through its link lines, depth first.
function(_qv_reached out target)
  set(_seen ${${out}})
  foreach(_prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(_type ${target} TYPE)
    if(_prop STREQUAL "LINK_LIBRARIES" AND _type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(_libs ${target} ${_prop})
    if(NOT _libs)
      continue()
    endif()
    foreach(_lib IN LISTS _libs)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" _lib "${_lib}")
      if(_lib MATCHES "^\\$<" OR NOT TARGET ${_lib})
        continue()
      endif()
      get_target_property(_alias ${_lib} ALIASED_TARGET)
      if(_alias)
        set(_lib ${_alias})
      endif()
      if(NOT _lib IN_LIST _seen)
        list(APPEND _seen ${_lib})
        set(${out} ${_seen})
        _qv_reached(${out} ${_lib})
        set(_seen ${${out}})
      endif()
    endforeach()
  endforeach()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# Called once all areas are defined: no core reaches Qt Widgets, Qt Gui or a
# widgets library, directly or through another library.
function(qv_check_cores)
  get_property(_cores GLOBAL PROPERTY QV_CORE_TARGETS)
  foreach(core IN LISTS _cores)
    set(_reached "")
    _qv_reached(_reached ${core})
    foreach(lib IN LISTS _reached)
      if(lib MATCHES "^Qt6::(Gui|Widgets)$|_widgets$")
        message(FATAL_ERROR "core ${core} reaches ${lib}: cores link Qt Core (and Network, Concurrent, DBus) only")
      endif()
    endforeach()
  endforeach()
endfunction()

# qv_core_area(<area> [PUBLIC libs...] [PRIVATE libs...])
function(qv_core_area area)
  cmake_parse_arguments(A "" "" "PUBLIC;PRIVATE" ${ARGN})
  _qv_check_order(${area} ${A_PUBLIC} ${A_PRIVATE})
  set_property(GLOBAL APPEND PROPERTY QV_CORE_TARGETS qv_${area})
  _qv_area_sources(_src ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(qv_${area} STATIC ${_src})
  qv_area_includes(qv_${area} ${area})
  target_link_libraries(qv_${area} PUBLIC qv_common_cfg Qt6::Core ${A_PUBLIC} PRIVATE qv_text_guards ${A_PRIVATE})
  foreach(lib IN LISTS A_PUBLIC A_PRIVATE)
    if(lib MATCHES "Widgets|_widgets$|Qt6::Gui$")
      message(FATAL_ERROR "core area ${area} may not link ${lib}")
    endif()
  endforeach()
endfunction()

# qv_widgets_area(<area> [PUBLIC libs...] [PRIVATE libs...]) — called from src/<area>/widgets.
function(qv_widgets_area area)
  cmake_parse_arguments(A "" "" "PUBLIC;PRIVATE" ${ARGN})
  if(QV_HEADLESS)
    return()
  endif()
  _qv_check_order(${area} ${A_PUBLIC} ${A_PRIVATE})
  _qv_area_sources(_src ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT _src)
    # A widgets folder with nothing in it yet still gives the target that
    # later libraries link.
    add_library(qv_${area}_widgets INTERFACE)
    qv_area_includes(qv_${area}_widgets ${area})
    target_link_libraries(qv_${area}_widgets INTERFACE qv_common_cfg qv_${area} Qt6::Widgets ${A_PUBLIC})
    return()
  endif()
  add_library(qv_${area}_widgets STATIC ${_src})
  qv_area_includes(qv_${area}_widgets ${area})
  target_link_libraries(qv_${area}_widgets PUBLIC qv_common_cfg qv_${area} Qt6::Widgets ${A_PUBLIC} PRIVATE qv_text_guards
    ${A_PRIVATE})
endfunction()

# qv_test_area(<area> LIBS libs... [WIDGETS]) — called from tests/<area>.
# Every *.cpp of the folder forms one executable test_<area>; its cases are
# registered one by one with ctest. Each test process runs in a throw-away
# home (tests/support/TestMain.cpp).
function(qv_test_area area)
  cmake_parse_arguments(A "WIDGETS" "" "LIBS" ${ARGN})
  if(A_WIDGETS AND QV_HEADLESS)
    return()
  endif()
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
