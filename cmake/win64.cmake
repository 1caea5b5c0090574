# mksfx.exe, the builder for 64-bit Windows: the host tools on the Windows host platform, linked statically so that
# it needs no DLL beyond the system's, and its release archive.
include(cmake/host_tools.cmake)
add_host_core()
add_host_identity()
add_host_builder()
target_link_options(mksfx PRIVATE -static)

set(SFX_RELEASE_SYSTEM windows-x86_64)
set(SFX_RELEASE_FORMAT ZIP)
include(cmake/release.cmake)
