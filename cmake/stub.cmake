# The stub sfx.exe (PE32, GUI, static, -Os, stripped), the Win32 test driver, the test command marker.exe and the
# test DLL dll_marker.dll.
enable_language(RC)

file(GLOB WIN32_SOURCES CONFIGURE_DEPENDS src/platform/win32/*.cpp src/ui/*.cpp)
add_executable(sfx WIN32 ${CORE_SOURCES} ${WIN32_SOURCES} src/ui/sfx.rc)
# The resource compiler's dependency scan follows includes, not the files that ICON and RT_MANIFEST lines name.
set_source_files_properties(src/ui/sfx.rc PROPERTIES OBJECT_DEPENDS
                            "${CMAKE_SOURCE_DIR}/src/ui/icon.ico;${CMAKE_SOURCE_DIR}/src/ui/sfx.manifest")
target_include_directories(sfx PRIVATE src)
# The host tools' stricter reading of installers (ReadingStrictly) is no part of the installer.
target_compile_definitions(sfx PRIVATE SFX_INSTALLER)
target_compile_options(sfx PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${STUB_FLAGS} ${OWN_WARNINGS}>)
set_source_files_properties(${STUB_SPEED_SOURCES} PROPERTIES COMPILE_OPTIONS "${STUB_SPEED_FLAGS}")
# Marked for ASLR, NX and Terminal Server, as trusted installers are. The base relocations stay, so that Windows
# can load the image anywhere; cmake/stub_sections.ld puts them in front of the resources.
# StubEntry (src/platform/win32/entry.cpp) replaces the C runtime's start-up code, and with it the
# runtime pseudo-relocations that code would apply; without them ld keeps the constants in .data, which
# spares the file a section.
target_link_options(sfx PRIVATE -static -s -mwindows -nostartfiles -Wl,-e,_StubEntry
                    -Wl,--gc-sections,--dynamicbase,--nxcompat,--tsaware,--disable-runtime-pseudo-reloc
                    -Wl,-T,${CMAKE_SOURCE_DIR}/cmake/stub_sections.ld)
set_target_properties(sfx PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/stub_sections.ld)
# The link map shows what each object, the runtime and the imports cost (bench/stub_size.py sums it up).
target_link_options(sfx PRIVATE -Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/sfx.map)
# comdlg32 and shell32 are loaded when first needed (SystemFunction in src/platform/win32/dll_search.h).
target_link_libraries(sfx PRIVATE user32 gdi32 kernel32)

# The settings block lives at file offset 512 (SettingsBlockOffset in src/format/format.h): move the PE headers
# out of its way after linking.
set(STUB_LAYOUT_TOOL "" CACHE FILEPATH "host tool that moves the stub's PE headers behind the settings block")
if(STUB_LAYOUT_TOOL)
  add_custom_command(TARGET sfx POST_BUILD COMMAND ${STUB_LAYOUT_TOOL} $<TARGET_FILE:sfx> VERBATIM)
endif()

file(GLOB DRIVER_SOURCES CONFIGURE_DEPENDS tests/e2e/driver/*.cpp)
if(DRIVER_SOURCES)
  add_executable(uidriver ${DRIVER_SOURCES})
  target_compile_options(uidriver PRIVATE -Os ${OWN_WARNINGS})
  target_link_options(uidriver PRIVATE -static -s)
  target_link_libraries(uidriver PRIVATE user32)
endif()

# Packed into installers by the end-to-end runs as the command to start.
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/e2e/marker/marker.cpp)
  add_executable(marker tests/e2e/marker/marker.cpp)
  target_compile_options(marker PRIVATE -Os ${OWN_WARNINGS})
  target_link_options(marker PRIVATE -static -s)
endif()

# Planted beside installers by the end-to-end runs, under the names of DLLs that Windows loads on demand.
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/e2e/marker/dll_marker.cpp)
  add_library(dllmarker SHARED tests/e2e/marker/dll_marker.cpp)
  set_target_properties(dllmarker PROPERTIES PREFIX "" OUTPUT_NAME dll_marker)
  target_compile_options(dllmarker PRIVATE -Os ${OWN_WARNINGS})
  target_link_options(dllmarker PRIVATE -static -s)
endif()
