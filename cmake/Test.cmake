# morvelin_test(NAME SOURCES... LIBS ...): one Qt Test executable run by ctest.
# GUI tests run offscreen; test data arrive as a compile definition, never from the working folder.
function(morvelin_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE DATI_TEST="${CMAKE_CURRENT_SOURCE_DIR}/dati"
                                             CARTELLA_BIN="${CMAKE_BINARY_DIR}/bin")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 600)
endfunction()
