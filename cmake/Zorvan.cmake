# Shared settings for every target of the project.
function(zv_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# zv_add_library(name SOURCES ... LIBS ...): one subsystem library.
function(zv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  zv_target_defaults(${name})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# zv_add_test(name SOURCES ... LIBS ...): a GoogleTest program, registered with CTest.
# Tests run offscreen and with a program folder of their own (ZORVAN_HOME is set per test
# by the fixtures that need one); OpenBLAS keeps to two threads, which stay quick while every
# core is busy (more threads than free cores wait on each other).
function(zv_add_test name)
  if(NOT ZV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  zv_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=UTC;OPENBLAS_NUM_THREADS=2"
    DISCOVERY_TIMEOUT 60)
endfunction()

# Moc runs again when a globbed folder gains or loses a file: its dependency file only lists
# the files of the last run, so a new Q_OBJECT header would otherwise get no moc output.
function(zv_autogen_on_new_files target files)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_files.txt)
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
    if(NOT previous STREQUAL "${files}")
      file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    endif()
  endif()
  file(WRITE ${list_file} "${files}")
endfunction()

# zv_folder_library(name [DIR dir] LIBS ...): a library of every .cpp/.h in the folder
# (not recursive), with its test program from DIR/tests/*.cpp when there are any.
function(zv_folder_library name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS;TEST_LIBS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h ${ARG_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "_fuzz\\.cpp$")
  if(sources MATCHES "\\.cpp")
    zv_add_library(${name} SOURCES ${sources} LIBS ${ARG_LIBS})
    zv_autogen_on_new_files(${name} "${sources}")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${ARG_DIR}/tests/*.cpp ${ARG_DIR}/tests/*.h)
  if(tests MATCHES "\\.cpp")
    zv_add_test(${name}_tests SOURCES ${tests} LIBS ${name} zv_testsupport ${ARG_TEST_LIBS})
    if(TARGET ${name}_tests)
      zv_autogen_on_new_files(${name}_tests "${tests}")
    endif()
  endif()
endfunction()

# Runs the tests of TARGET that FILTER picks once more on an X server of their own (xvfb-run),
# one ctest entry NAME_<size> for each of SIZES (or NAME alone for one size without WM), with
# openbox as window manager when WM is given and the variables of ENV (e.g. QT_SCALE_FACTOR=2).
function(zv_add_x11_test name target)
  cmake_parse_arguments(X11 "WM" "FILTER;TIMEOUT" "SIZES;ENV" ${ARGN})
  find_program(ZV_XVFB_RUN xvfb-run)
  find_program(ZV_OPENBOX openbox)
  if(NOT ZV_XVFB_RUN OR (X11_WM AND NOT ZV_OPENBOX))
    return()
  endif()
  if(NOT X11_TIMEOUT)
    set(X11_TIMEOUT 120)
  endif()
  set(X11_ENV_LIST "")
  foreach(variable ${X11_ENV})
    string(APPEND X11_ENV_LIST ";${variable}")
  endforeach()
  list(LENGTH X11_SIZES count)
  foreach(size ${X11_SIZES})
    set(test ${name})
    if(count GREATER 1)
      set(test ${name}_${size})
    endif()
    set(server ${ZV_XVFB_RUN} -a -s "-screen 0 ${size}x24 -nolisten tcp")
    if(X11_WM)
      add_test(NAME ${test} COMMAND ${server}
        sh -c "${ZV_OPENBOX} >/dev/null 2>&1 & wm=$!; \"$0\" --gtest_filter=${X11_FILTER}; rc=$?; kill $wm; exit $rc"
        $<TARGET_FILE:${target}>)
    else()
      add_test(NAME ${test} COMMAND ${server} $<TARGET_FILE:${target}> --gtest_filter=${X11_FILTER})
    endif()
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;LC_ALL=C.UTF-8;TZ=UTC${X11_ENV_LIST}" TIMEOUT ${X11_TIMEOUT})
  endforeach()
endfunction()
