# Warnings are errors in our own code only.
function(talmo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-error=deprecated-declarations)
endfunction()

# A GoogleTest binary registered with CTest as one test; tests run on the
# offscreen platform and find the PostgreSQL cluster through TALMO_TEST_PG.
function(talmo_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} talmo_testsupport GTest::gtest)
  talmo_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TALMO_BIN_DIR=${CMAKE_BINARY_DIR}/bin;TALMO_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 900)
endfunction()
