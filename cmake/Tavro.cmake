# tavro_library(NAME SOURCES... [LIBS ...]): one static library per area, headers included as
# "area/Header.h" from src/.
function(tavro_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# The tests whose code runs on several threads: `make tsan` runs them under ThreadSanitizer.
set(TAVRO_THREADED_TESTS
  test_kit_core test_coordinator test_coordinator_im test_platform_chat test_platform_chat_proctor
  test_im test_im_first_start test_net_transport test_net_services test_start_sequence
  test_face_controller
  test_face_camera
  test_face_wrappers
  test_checks_runner)

# What every test process (and what it starts) gets in a sanitizer build: the suppression files of
# tests/sanitizers/ and reports that fail the test.
set(TAVRO_SANITIZER_ENV
  "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/tsan.supp:halt_on_error=0:exitcode=66:second_deadlock_stack=1")

# tavro_test(NAME SOURCES... [LIBS ...] [LABELS ...] [ENV ...]): one GoogleTest executable that CTest
# runs as a whole; window tests get the offscreen platform unless they say otherwise.
function(tavro_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV;ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tavro_testsupport ${ARG_LIBS} GTest::gtest GTest::gmock)
  # Under a private session bus that ends with the test: nothing in the test (Qt, IBus, the
  # client it starts) finds no bus and autolaunches a dbus-launch of its own that outlives it.
  find_program(TAVRO_DBUS_RUN_SESSION dbus-run-session REQUIRED)
  add_test(NAME ${name} COMMAND ${TAVRO_DBUS_RUN_SESSION} -- $<TARGET_FILE:${name}> ${ARG_ARGS})
  # The sanitizer options come first, so that a test's own ENV (its own suppressions) wins.
  set(env)
  if(TAVRO_SANITIZE)
    set(env ${TAVRO_SANITIZER_ENV})
    # Tests that log in to prosody: libstrophe's own leak of a cut-off login (lsan-xmpp.supp).
    if("im" IN_LIST ARG_LABELS)
      list(APPEND env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/lsan-xmpp.supp:print_suppressions=0")
    endif()
  endif()
  # Each test binary gets its own common application-data folder, so parallel tests never share
  # cookie files, debug switches or IM data (tests that need another one set it themselves).
  list(APPEND env "QT_QPA_PLATFORM=offscreen" "TAVRO_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
          "TAVRO_COMMON_APPDATA=${CMAKE_BINARY_DIR}/test-appdata/${name}" ${ARG_ENV})
  if(name IN_LIST TAVRO_THREADED_TESTS)
    list(APPEND ARG_LABELS tsan)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
