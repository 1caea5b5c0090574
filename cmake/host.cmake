# Host build: the core on POSIX, the builder, the unit tests, optional sanitizers and fuzzers.
option(SFX_SANITIZE "build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(SFX_FUZZ "build the libFuzzer targets (clang only)" OFF)
# For the decode benchmark: only the core, since the unit tests, which end the process by throwing through
# the core, cannot work without its exceptions and unwind tables.
option(SFX_STUB_FLAGS "build only the core, with the stub's compile flags" OFF)

if(SFX_SANITIZE OR SFX_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()
if(SFX_FUZZ)
  # Coverage for the whole core, not only the fuzz targets' own files.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

file(GLOB POSIX_SOURCES CONFIGURE_DEPENDS src/platform/posix/*.cpp)
add_library(sfxcore STATIC ${CORE_SOURCES} ${POSIX_SOURCES})
target_include_directories(sfxcore PUBLIC src)
target_compile_options(sfxcore PRIVATE ${OWN_WARNINGS})
if(SFX_STUB_FLAGS)
  target_compile_options(sfxcore PRIVATE ${STUB_FLAGS})
  set_source_files_properties(${STUB_SPEED_SOURCES} PROPERTIES COMPILE_OPTIONS "${STUB_SPEED_FLAGS}")
  return()
endif()

# The builder's lowest room, the stub's identity: mksfx fills in the stub's own manifest, so that stub and installer
# carry the same bytes for the defaults. The fuzz build reads identities too.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS src/ui/sfx.manifest)
file(READ src/ui/sfx.manifest SFX_STUB_MANIFEST)
configure_file(builder/identity/stub_manifest.cpp.in generated/stub_manifest.cpp @ONLY)
file(GLOB IDENTITY_SOURCES CONFIGURE_DEPENDS builder/identity/*.cpp)
add_library(sfxidentity STATIC ${IDENTITY_SOURCES} ${CMAKE_CURRENT_BINARY_DIR}/generated/stub_manifest.cpp)
target_include_directories(sfxidentity PUBLIC builder)
target_link_libraries(sfxidentity PUBLIC sfxcore)
target_compile_options(sfxidentity PRIVATE ${OWN_WARNINGS})

if(SFX_FUZZ)
  # Each target is a CTest test (label fuzz) that fuzzes for SFX_FUZZ_SECONDS over its own corpus.
  set(SFX_FUZZ_SECONDS 60 CACHE STRING "how long each fuzz test runs")
  enable_testing()
  # The builder's archives room (with the encoder it stands on), for the target that fuzzes the archive import.
  file(GLOB FUZZ_PACKAGE_SOURCES CONFIGURE_DEPENDS builder/encoder/*.cpp builder/package/*.cpp)
  add_library(sfxpackage STATIC ${FUZZ_PACKAGE_SOURCES})
  target_include_directories(sfxpackage PUBLIC builder)
  target_link_libraries(sfxpackage PUBLIC sfxidentity)
  target_compile_options(sfxpackage PRIVATE ${OWN_WARNINGS})
  file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS tests/fuzz/*_fuzz.cpp)
  foreach(source ${FUZZ_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE ${OWN_WARNINGS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE sfxpackage)
    add_test(NAME fuzz.${name} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fuzz/run.sh $<TARGET_FILE:${name}> ${SFX_FUZZ_SECONDS})
    math(EXPR limit "${SFX_FUZZ_SECONDS} + 600")
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT ${limit})
  endforeach()
  return()
endif()

# The builder's other rooms: the encoder, archives and installers, the command line (whose main.cpp is mksfx's own).
file(GLOB BUILDER_SOURCES CONFIGURE_DEPENDS builder/encoder/*.cpp builder/package/*.cpp builder/cli/*.cpp)
list(REMOVE_ITEM BUILDER_SOURCES ${CMAKE_SOURCE_DIR}/builder/cli/main.cpp)
add_library(sfxbuild STATIC ${BUILDER_SOURCES})
target_include_directories(sfxbuild PUBLIC builder)
target_link_libraries(sfxbuild PUBLIC sfxidentity)
target_compile_options(sfxbuild PRIVATE ${OWN_WARNINGS})
target_compile_definitions(sfxbuild PUBLIC SFX_VERSION="${PROJECT_VERSION}")

add_executable(mksfx builder/cli/main.cpp)
target_link_libraries(mksfx PRIVATE sfxbuild)
target_compile_options(mksfx PRIVATE ${OWN_WARNINGS})

# The post-link step of the stub's build, a tool of its own beside the builder.
add_library(stublayout STATIC tools/stub_layout.cpp)
target_include_directories(stublayout PUBLIC tools)
target_link_libraries(stublayout PUBLIC sfxidentity)
target_compile_options(stublayout PRIVATE ${OWN_WARNINGS})
add_executable(stub_layout tools/stub_layout_main.cpp)
target_link_libraries(stub_layout PRIVATE stublayout)
target_compile_options(stub_layout PRIVATE ${OWN_WARNINGS})
set_target_properties(stub_layout PROPERTIES OUTPUT_NAME stub-layout)

# `cmake --install` puts mksfx in bin and the stub in share/tarnwick-sfx, where mksfx looks for it
# (DefaultStubPath in builder/cli/cli.cpp). The stub comes from the Win32 build tree, beside this one by default.
set(SFX_STUB "${CMAKE_BINARY_DIR}/../win32/sfx.exe" CACHE FILEPATH "the built stub that the install step installs")
get_filename_component(SFX_STUB_FILE "${SFX_STUB}" ABSOLUTE)
install(CODE "if(NOT EXISTS \"${SFX_STUB_FILE}\")
    message(FATAL_ERROR \"${SFX_STUB_FILE}: no stub to install; build it first (scripts/build.sh) or set SFX_STUB\")
  endif()")
install(TARGETS mksfx RUNTIME DESTINATION bin)
install(FILES "${SFX_STUB_FILE}" DESTINATION share/tarnwick-sfx)

enable_testing()
find_package(GTest REQUIRED)
file(GLOB UNIT_SOURCES CONFIGURE_DEPENDS tests/unit/*.cpp)
if(UNIT_SOURCES)
  add_executable(unit_tests ${UNIT_SOURCES})
  target_link_libraries(unit_tests PRIVATE sfxbuild stublayout GTest::gtest GTest::gtest_main)
  # GCC 12 at -O2 reports false -Wrestrict, -Warray-bounds and -Wstringop-* inside libstdc++'s string and vector
  # code (GCC bugs 105329 and 107852); the tests lean on that code, and the sanitizer run checks real bounds.
  target_compile_options(unit_tests PRIVATE ${OWN_WARNINGS} -Wno-restrict -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow)
  target_compile_definitions(unit_tests PRIVATE SFX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" SFX_BUILD_DIR="${CMAKE_BINARY_DIR}"
                             SFX_STUB_PATH="${SFX_STUB_FILE}" SFX_CMAKE="${CMAKE_COMMAND}")
  # Some tests run the built mksfx and its install step.
  add_dependencies(unit_tests mksfx)
  include(GoogleTest)
  if(SFX_SANITIZE)
    set(unit_label asan)
  else()
    set(unit_label unit)
  endif()
  gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${unit_label})
endif()

# Every end-to-end scenario is a test of the plain host build (label e2e): the real stub beside SFX_STUB, made into
# installers by this build's mksfx and run under Wine. `ctest -L e2e -R overwrite` runs one.
if(NOT SFX_SANITIZE)
  get_filename_component(SFX_WIN32_BUILD "${SFX_STUB_FILE}" DIRECTORY)
  file(GLOB E2E_SCENARIOS CONFIGURE_DEPENDS tests/e2e/scenarios/*.sh)
  foreach(scenario ${E2E_SCENARIOS})
    get_filename_component(name ${scenario} NAME_WE)
    add_test(NAME e2e.${name} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/run.sh ${name})
    set_tests_properties(e2e.${name} PROPERTIES LABELS e2e TIMEOUT 900
                         ENVIRONMENT "E2E_HOST_BUILD=${CMAKE_BINARY_DIR};E2E_WIN32_BUILD=${SFX_WIN32_BUILD}")
  endforeach()
endif()
