# The Windows programs' tests run under wine. Each build tree has a wine
# prefix of its own, made once; the wineserver runs from the first test that
# needs it to the last (the fixture "wine"), so that no test waits for a
# server to start or to linger out.
set(KESTAVO_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
configure_file(${PROJECT_SOURCE_DIR}/tests/windows/wine_run.sh.in
  ${PROJECT_BINARY_DIR}/wine-run @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)

set(wine_prefix_script ${PROJECT_SOURCE_DIR}/tests/windows/wine_prefix.sh)
add_test(NAME wine_start COMMAND ${wine_prefix_script} start ${KESTAVO_WINE_PREFIX})
add_test(NAME wine_stop COMMAND ${wine_prefix_script} stop ${KESTAVO_WINE_PREFIX})
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)

# Every test of the tree needs the prefix and its server.
function(kestavo_wine_tests)
  set_tests_properties(${ARGN} PROPERTIES FIXTURES_REQUIRED wine)
endfunction()

# Prefixes whose screens have 144 and 192 dots per inch, for the window laid
# out at one and a half and twice the usual DPI.
set(KESTAVO_WINE_PREFIX_144 ${PROJECT_BINARY_DIR}/wine-prefix-144dpi)
add_test(NAME wine_start_144dpi COMMAND ${wine_prefix_script} start ${KESTAVO_WINE_PREFIX_144} 144)
add_test(NAME wine_stop_144dpi COMMAND ${wine_prefix_script} stop ${KESTAVO_WINE_PREFIX_144})
set_tests_properties(wine_start_144dpi PROPERTIES FIXTURES_SETUP wine_144dpi TIMEOUT 120)
set_tests_properties(wine_stop_144dpi PROPERTIES FIXTURES_CLEANUP wine_144dpi)
set(KESTAVO_WINE_PREFIX_192 ${PROJECT_BINARY_DIR}/wine-prefix-192dpi)
add_test(NAME wine_start_192dpi COMMAND ${wine_prefix_script} start ${KESTAVO_WINE_PREFIX_192} 192)
add_test(NAME wine_stop_192dpi COMMAND ${wine_prefix_script} stop ${KESTAVO_WINE_PREFIX_192})
set_tests_properties(wine_start_192dpi PROPERTIES FIXTURES_SETUP wine_192dpi TIMEOUT 120)
set_tests_properties(wine_stop_192dpi PROPERTIES FIXTURES_CLEANUP wine_192dpi)
