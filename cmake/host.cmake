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

include(cmake/host_tools.cmake)
add_host_core()
if(SFX_STUB_FLAGS)
  target_compile_options(sfxcore PRIVATE ${STUB_FLAGS})
  set_source_files_properties(${STUB_SPEED_SOURCES} PROPERTIES COMPILE_OPTIONS "${STUB_SPEED_FLAGS}")
  return()
endif()

# The builder's lowest room, the stub's identity; the fuzz build reads identities too.
add_host_identity()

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

add_host_builder()

# The post-link step of the stub's build, a tool of its own beside the builder.
add_library(stublayout STATIC tools/stub_layout.cpp)
target_include_directories(stublayout PUBLIC tools)
target_link_libraries(stublayout PUBLIC sfxidentity)
target_compile_options(stublayout PRIVATE ${OWN_WARNINGS})
add_executable(stub_layout tools/stub_layout_main.cpp)
target_link_libraries(stub_layout PRIVATE stublayout)
target_compile_options(stub_layout PRIVATE ${OWN_WARNINGS})
set_target_properties(stub_layout PROPERTIES OUTPUT_NAME stub-layout)

# `cmake --install` puts mksfx in bin, the stub (SFX_STUB) in share/tarnwick-sfx, where mksfx looks for it
# (DefaultStubPath in builder/cli/cli.cpp), and the manual page in share/man/man1.
install(CODE "if(NOT EXISTS \"${SFX_STUB_FILE}\")
    message(FATAL_ERROR \"${SFX_STUB_FILE}: no stub to install; build it first (scripts/build.sh) or set SFX_STUB\")
  endif()")
install(TARGETS mksfx RUNTIME DESTINATION bin)
install(FILES "${SFX_STUB_FILE}" DESTINATION share/tarnwick-sfx)
install(FILES docs/user/mksfx.1 DESTINATION share/man/man1)
set(SFX_RELEASE_SYSTEM linux-x86_64)
set(SFX_RELEASE_FORMAT TGZ)
set(SFX_RELEASE_DOCS docs/user/mksfx.1)
include(cmake/release.cmake)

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
  set(SFX_WIN64_BUILD "${CMAKE_BINARY_DIR}/../win64" CACHE PATH "the build of mksfx.exe that the e2e scenarios check")
  get_filename_component(SFX_WIN64_BUILD_DIR "${SFX_WIN64_BUILD}" ABSOLUTE)
  file(GLOB E2E_SCENARIOS CONFIGURE_DEPENDS tests/e2e/scenarios/*.sh)
  foreach(scenario ${E2E_SCENARIOS})
    get_filename_component(name ${scenario} NAME_WE)
    add_test(NAME e2e.${name} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/run.sh ${name})
    set_tests_properties(e2e.${name} PROPERTIES LABELS e2e TIMEOUT 900
                         ENVIRONMENT "E2E_HOST_BUILD=${CMAKE_BINARY_DIR};E2E_WIN32_BUILD=${SFX_WIN32_BUILD};E2E_WIN64_BUILD=${SFX_WIN64_BUILD_DIR}")
  endforeach()
endif()

# What a release gives its users (label release): the examples of this README, the Linux release archive as a user
# unpacks it, and a second build of the stub from a copy of the sources elsewhere, which must give the same bytes.
if(NOT SFX_SANITIZE)
  add_test(NAME release.readme_examples
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/release/checked_examples.sh ${CMAKE_SOURCE_DIR}/README.md
                   build/host=${CMAKE_BINARY_DIR} sample=${CMAKE_SOURCE_DIR}/sample)
  add_test(NAME release.linux_archive
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/release/release_archive.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  add_test(NAME release.reproducible_stub
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/release/reproducible_stub.sh ${CMAKE_SOURCE_DIR} ${SFX_STUB_FILE}
                   $<TARGET_FILE:stub_layout>)
  set_tests_properties(release.readme_examples release.linux_archive release.reproducible_stub
                       PROPERTIES LABELS release TIMEOUT 900)
endif()
