# What `cmake --install` (and `make install`) puts under the prefix besides the
# programs (installed by cli/ and app/): the encoder as a static library with
# its header, a CMake package (find_package(gridlet) gives gridlet::encoder)
# and a pkg-config file (pkg-config --cflags --libs gridlet).
include(CMakePackageConfigHelpers)

set(gridlet_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/gridlet)

install(TARGETS gridlet_encoder EXPORT gridletTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/gridlet)
install(EXPORT gridletTargets NAMESPACE gridlet:: DESTINATION ${gridlet_cmake_dir})

file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/gridletConfig.cmake
     "include(\"\${CMAKE_CURRENT_LIST_DIR}/gridletTargets.cmake\")\n")
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/gridletConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/gridletConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/gridletConfigVersion.cmake
        DESTINATION ${gridlet_cmake_dir})

# The prefix is found from the file's own place, so that the package works
# wherever --prefix or DESTDIR put it.
file(RELATIVE_PATH gridlet_pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" gridlet_pc_to_prefix "${gridlet_pc_to_prefix}")
file(RELATIVE_PATH gridlet_prefix_to_lib ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH gridlet_prefix_to_include ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/gridlet.pc
"prefix=\${pcfiledir}/${gridlet_pc_to_prefix}
libdir=\${prefix}/${gridlet_prefix_to_lib}
includedir=\${prefix}/${gridlet_prefix_to_include}

Name: gridlet
Description: QR Code encoder: text and an error correction level in, a packed bitmap out
Version: ${PROJECT_VERSION}
Cflags: -I\${includedir}/gridlet
Libs: -L\${libdir} -lgridlet_encoder
")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/gridlet.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
