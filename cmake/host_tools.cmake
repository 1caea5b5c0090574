# The host tools' libraries, alike on Linux and on Windows: the core on the scripted host platform (with the
# system's calls from src/platform/host/posix or .../windows), the identity room, and the builder's rooms with mksfx.

if(WIN32)
  set(HOST_SYSTEM windows)
else()
  set(HOST_SYSTEM posix)
endif()

# The stub that the install step and the release archive carry, from the Win32 build tree beside this one by default.
set(SFX_STUB "${CMAKE_BINARY_DIR}/../win32/sfx.exe" CACHE FILEPATH "the built stub that the install step installs")
get_filename_component(SFX_STUB_FILE "${SFX_STUB}" ABSOLUTE)

function(add_host_core)
  file(GLOB platform_sources CONFIGURE_DEPENDS src/platform/host/*.cpp src/platform/host/${HOST_SYSTEM}/*.cpp)
  add_library(sfxcore STATIC ${CORE_SOURCES} ${platform_sources})
  target_include_directories(sfxcore PUBLIC src)
  target_compile_options(sfxcore PRIVATE ${OWN_WARNINGS})
  if(WIN32)
    # Windows 7 and later: the long-path, handle and console calls the host platform uses.
    target_compile_definitions(sfxcore PRIVATE _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)
    target_link_libraries(sfxcore PUBLIC shell32)
  endif()
endfunction()

# mksfx fills in the stub's own manifest, so that stub and installer carry the same bytes for the defaults.
function(add_host_identity)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS src/ui/sfx.manifest)
  file(READ src/ui/sfx.manifest SFX_STUB_MANIFEST)
  configure_file(builder/identity/stub_manifest.cpp.in generated/stub_manifest.cpp @ONLY)
  file(GLOB identity_sources CONFIGURE_DEPENDS builder/identity/*.cpp)
  add_library(sfxidentity STATIC ${identity_sources} ${CMAKE_CURRENT_BINARY_DIR}/generated/stub_manifest.cpp)
  target_include_directories(sfxidentity PUBLIC builder)
  target_link_libraries(sfxidentity PUBLIC sfxcore)
  target_compile_options(sfxidentity PRIVATE ${OWN_WARNINGS})
endfunction()

# The encoder, archives and installers, the command line (whose main.cpp is mksfx's own).
function(add_host_builder)
  file(GLOB builder_sources CONFIGURE_DEPENDS builder/encoder/*.cpp builder/package/*.cpp builder/cli/*.cpp)
  list(REMOVE_ITEM builder_sources ${CMAKE_SOURCE_DIR}/builder/cli/main.cpp)
  add_library(sfxbuild STATIC ${builder_sources})
  target_include_directories(sfxbuild PUBLIC builder)
  target_link_libraries(sfxbuild PUBLIC sfxidentity)
  target_compile_options(sfxbuild PRIVATE ${OWN_WARNINGS})
  target_compile_definitions(sfxbuild PUBLIC SFX_VERSION="${PROJECT_VERSION}")
  add_executable(mksfx builder/cli/main.cpp)
  target_link_libraries(mksfx PRIVATE sfxbuild)
  target_compile_options(mksfx PRIVATE ${OWN_WARNINGS})
endfunction()
