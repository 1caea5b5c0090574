# Two builds of the same sources give the same programs, wherever the sources and the build folders lie: the
# compilers write both folders' paths (in __FILE__, assertions and debug information) relative to them, and the PE
# linker leaves out its time stamp, which would otherwise differ on every link.
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=>"
                    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}/=>")
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  add_link_options(-Wl,--no-insert-timestamp)
endif()
