# The release archive of a host build: mksfx beside the stub sfx.exe (where mksfx finds it), the user's README.md,
# LICENSE and SFX_RELEASE_DOCS, as tarnwick-sfx-VERSION-SYSTEM with SFX_RELEASE_SYSTEM and SFX_RELEASE_FORMAT set by
# the build. `cpack` in the build tree makes it; scripts/package.sh makes both systems' archives.
install(TARGETS mksfx RUNTIME DESTINATION . COMPONENT release EXCLUDE_FROM_ALL)
install(FILES "${SFX_STUB_FILE}" docs/user/README.md LICENSE ${SFX_RELEASE_DOCS} DESTINATION . COMPONENT release
        EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME tarnwick-sfx)
set(CPACK_PACKAGE_VENDOR Tarnwick)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Self-extracting installers for Windows, and the builder that makes them")
set(CPACK_PACKAGE_FILE_NAME "tarnwick-sfx-${PROJECT_VERSION}-${SFX_RELEASE_SYSTEM}")
set(CPACK_GENERATOR ${SFX_RELEASE_FORMAT})
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL release)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/release")
include(CPack)
