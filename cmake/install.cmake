# Installing the libraries as a package other projects use: every shared
# library versioned (SONAME libX.so.<major>) and finding the others beside it,
# the headers a host needs in include/tavrin, a CMake package
# (find_package(Tavrin) gives Tavrin::Tavrin and Tavrin::Pexlow) and the
# pkg-config files tavrin.pc and pexlow.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TAVRIN_PACKAGE_LIBS Tavrin)
foreach(lib nican_compat pvss_compat Pexlow)
  if(TARGET ${lib})
    list(APPEND TAVRIN_PACKAGE_LIBS ${lib})
  endif()
endforeach()
set_target_properties(${TAVRIN_PACKAGE_LIBS} PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} INSTALL_RPATH "$ORIGIN")

# The package's names inside this build too, so the example host links the
# same way in both.
add_library(Tavrin::Tavrin ALIAS Tavrin)
if(TARGET Pexlow)
  add_library(Tavrin::Pexlow ALIAS Pexlow)
endif()

set(TAVRIN_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/tavrin)
set(TAVRIN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tavrin)
install(TARGETS ${TAVRIN_PACKAGE_LIBS} EXPORT TavrinTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${TAVRIN_INCLUDE_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/include/tavrin.h DESTINATION ${TAVRIN_INCLUDE_DIR})
if(TARGET Pexlow)
  install(FILES ${CMAKE_SOURCE_DIR}/include/pexlow.h ${CMAKE_SOURCE_DIR}/platform/pvss/pvss_vars.h
    DESTINATION ${TAVRIN_INCLUDE_DIR})
endif()

install(EXPORT TavrinTargets NAMESPACE Tavrin:: DESTINATION ${TAVRIN_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/TavrinConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/TavrinConfig.cmake
  ${CMAKE_BINARY_DIR}/TavrinConfigVersion.cmake DESTINATION ${TAVRIN_CMAKE_DIR})

# The .pc files find the prefix from where they lie, as the CMake package
# does, so both work under the prefix given at install time
# (cmake --install --prefix).
file(RELATIVE_PATH TAVRIN_PC_TO_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" TAVRIN_PC_TO_PREFIX "${TAVRIN_PC_TO_PREFIX}")
foreach(pc tavrin pexlow)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/${pc}.pc.in ${CMAKE_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
