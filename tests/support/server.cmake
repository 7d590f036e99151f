# A Firebird server of the tests' own, for office mode; the tests and the
# benchmarks both start theirs through it.
include_guard(GLOBAL)
add_library(wokandor_testserver STATIC
  ${CMAKE_CURRENT_LIST_DIR}/firebirdserver.cpp ${CMAKE_CURRENT_LIST_DIR}/firebirdserver.h)
target_include_directories(wokandor_testserver PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(wokandor_testserver PUBLIC wokandor_platform_core PRIVATE wokandor_strict)
