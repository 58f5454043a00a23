# Programs that only the Wine tests run; they are no part of lumissa.scr. Console programs,
# so that what they print reaches the test script through Wine.
set(LUMISSA_WINE_TESTS ${CMAKE_CURRENT_LIST_DIR})
set(LUMISSA_WINE_LINK -static -static-libgcc -static-libstdc++)

# Reports the windows and resources of the saver as the Win32 API sees them.
add_executable(lumissa-probe ${LUMISSA_WINE_TESTS}/probe.cpp
               ${LUMISSA_WINE_TESTS}/probe_resources.cpp)
target_compile_options(lumissa-probe PRIVATE -municode)
target_link_options(lumissa-probe PRIVATE -municode ${LUMISSA_WINE_LINK})
target_link_libraries(lumissa-probe PRIVATE user32 gdi32 version)

# Draws one figure with the platform's own GDI.
add_executable(lumissa-figure ${LUMISSA_WINE_TESTS}/figure.cpp)
target_link_options(lumissa-figure PRIVATE ${LUMISSA_WINE_LINK})
target_link_libraries(lumissa-figure PRIVATE lumissa_fractals lumissa_winapi)

set_target_properties(lumissa-probe lumissa-figure PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                      ${CMAKE_BINARY_DIR})
