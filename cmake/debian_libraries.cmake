# The C libraries of the workbooks (expat, libzip, minizip, libxlsxwriter,
# and zlib where Debian has no build of it for the target) for a target that
# Debian builds them for Linux only: MinGW-w64 and wasm32-wasi. Each is
# built from Debian's own source package of the version the Linux build
# uses (scripts/install-deps fetches them into .debian-sources/), with the
# options of Debian's build where they change what is written, once per
# build tree, at configure time, into <build>/debian-libraries. They stand
# as the imported targets that the workbook formats link: PkgConfig::EXPAT,
# PkgConfig::LIBZIP and PkgConfig::XLSXWRITER, as pkg-config names them on
# Linux.
#
# kestavo_debian_libraries(ROOT <source tree> TOOLCHAIN <file>
#                          [ZLIB_INCLUDE_DIR <dir> ZLIB_LIBRARY <file>])
# Without ZLIB_*, zlib too is built from Debian's source package.

function(kestavo_source_package package out)
  execute_process(COMMAND dpkg-query -W -f=\${source:Package}_\${source:Version} ${package}
                  OUTPUT_VARIABLE source RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    message(FATAL_ERROR "${package} is not installed: run scripts/install-deps")
  endif()
  string(REGEX REPLACE "_[0-9]+:" "_" source "${source}")  # no epoch in file names
  set(dsc ${KESTAVO_DEBIAN_SOURCES}/${source}.dsc)
  if(NOT EXISTS ${dsc})
    message(FATAL_ERROR "The source package ${source}, of the installed ${package}, is not in "
                        "${KESTAVO_DEBIAN_SOURCES}: run scripts/install-deps")
  endif()
  set(${out} ${dsc} PARENT_SCOPE)
endfunction()

function(kestavo_debian_libraries)
  cmake_parse_arguments(arg "" "ROOT;TOOLCHAIN;ZLIB_INCLUDE_DIR;ZLIB_LIBRARY" "" ${ARGN})
  set(KESTAVO_DEBIAN_SOURCES ${arg_ROOT}/.debian-sources CACHE PATH
      "Where scripts/install-deps keeps Debian's source packages")
  set(recipes ${arg_ROOT}/cmake/debian-libraries)
  set(prefix ${CMAKE_BINARY_DIR}/debian-libraries)
  # A relative toolchain file is the build tree's, else the source tree's, as CMake reads it.
  if(NOT IS_ABSOLUTE ${arg_TOOLCHAIN})
    if(EXISTS ${CMAKE_BINARY_DIR}/${arg_TOOLCHAIN})
      set(arg_TOOLCHAIN ${CMAKE_BINARY_DIR}/${arg_TOOLCHAIN})
    else()
      set(arg_TOOLCHAIN ${CMAKE_SOURCE_DIR}/${arg_TOOLCHAIN})
    endif()
  endif()

  set(packages EXPAT libexpat1-dev LIBZIP libzip-dev MINIZIP libminizip1
               XLSXWRITER libxlsxwriter-dev)
  if(NOT arg_ZLIB_LIBRARY)
    list(APPEND packages ZLIB zlib1g-dev)
    set(arg_ZLIB_INCLUDE_DIR ${prefix}/include)
    set(arg_ZLIB_LIBRARY ${prefix}/lib/libz.a)
  endif()
  set(definitions -DKESTAVO_TOOLCHAIN=${arg_TOOLCHAIN} -DKESTAVO_PREFIX=${prefix}
                  -DKESTAVO_ZLIB_INCLUDE_DIR=${arg_ZLIB_INCLUDE_DIR}
                  -DKESTAVO_ZLIB_LIBRARY=${arg_ZLIB_LIBRARY})
  while(packages)
    list(POP_FRONT packages name package)
    kestavo_source_package(${package} dsc)
    list(APPEND definitions -DKESTAVO_DSC_${name}=${dsc})
  endwhile()

  # Built again only when a source package, a recipe or the toolchain changes.
  file(GLOB_RECURSE recipe_files ${recipes}/*)
  set(key "${definitions}")
  foreach(file IN LISTS recipe_files arg_TOOLCHAIN)
    file(SHA256 ${file} hash)
    string(APPEND key " ${hash}")
  endforeach()
  set(stamp ${prefix}/built-from)
  if(EXISTS ${stamp})
    file(READ ${stamp} built)
  endif()
  if(NOT built STREQUAL key)
    file(REMOVE_RECURSE ${prefix})
    cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
    set(KESTAVO_LIBRARY_JOBS ${cores} CACHE STRING "Jobs that build the C libraries")
    message(STATUS "Building expat, libzip, minizip and libxlsxwriter from Debian's source "
                   "packages (once per build tree): ${prefix}/build.log")
    set(log ${prefix}/build.log)
    file(MAKE_DIRECTORY ${prefix})
    execute_process(
      COMMAND ${CMAKE_COMMAND} -S ${recipes} -B ${prefix}/build -G "Unix Makefiles" ${definitions}
      OUTPUT_FILE ${log} ERROR_FILE ${log} RESULT_VARIABLE failed)
    if(NOT failed)
      execute_process(COMMAND ${CMAKE_COMMAND} --build ${prefix}/build -j ${KESTAVO_LIBRARY_JOBS}
                      OUTPUT_FILE ${prefix}/build-steps.log ERROR_FILE ${prefix}/build-steps.log
                      RESULT_VARIABLE failed)
      set(log ${prefix}/build-steps.log)
    endif()
    if(failed)
      message(FATAL_ERROR "The C libraries could not be built; see ${log} and the logs "
                          "beside it under ${prefix}/build")
    endif()
    file(WRITE ${stamp} "${key}")
  endif()

  add_library(kestavo_zlib STATIC IMPORTED GLOBAL)
  set_target_properties(kestavo_zlib PROPERTIES IMPORTED_LOCATION ${arg_ZLIB_LIBRARY}
                        INTERFACE_INCLUDE_DIRECTORIES ${arg_ZLIB_INCLUDE_DIR})
  add_library(PkgConfig::ZLIB INTERFACE IMPORTED GLOBAL)
  set_target_properties(PkgConfig::ZLIB PROPERTIES INTERFACE_LINK_LIBRARIES kestavo_zlib)
  add_library(kestavo_minizip STATIC IMPORTED GLOBAL)
  set_target_properties(kestavo_minizip PROPERTIES IMPORTED_LOCATION ${prefix}/lib/libminizip.a
                        INTERFACE_LINK_LIBRARIES kestavo_zlib)

  # Linked statically: the headers are told not to import from a DLL.
  add_library(PkgConfig::EXPAT STATIC IMPORTED GLOBAL)
  set_target_properties(PkgConfig::EXPAT PROPERTIES IMPORTED_LOCATION ${prefix}/lib/libexpat.a
                        INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include
                        INTERFACE_COMPILE_DEFINITIONS XML_STATIC)
  add_library(PkgConfig::LIBZIP STATIC IMPORTED GLOBAL)
  set_target_properties(PkgConfig::LIBZIP PROPERTIES IMPORTED_LOCATION ${prefix}/lib/libzip.a
                        INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include
                        INTERFACE_COMPILE_DEFINITIONS ZIP_STATIC
                        INTERFACE_LINK_LIBRARIES kestavo_zlib)
  add_library(PkgConfig::XLSXWRITER STATIC IMPORTED GLOBAL)
  set_target_properties(PkgConfig::XLSXWRITER PROPERTIES
                        IMPORTED_LOCATION ${prefix}/lib/libxlsxwriter.a
                        INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include
                        INTERFACE_LINK_LIBRARIES kestavo_minizip
                        # Its call of minizip goes through the writer's own (xlsx_writer.cpp).
                        INTERFACE_COMPILE_DEFINITIONS KESTAVO_XLSXWRITER_LINKED_IN
                        INTERFACE_LINK_OPTIONS -Wl,--wrap=zipOpenNewFileInZip4_64)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL wasm32)
    add_library(kestavo_wasi STATIC IMPORTED GLOBAL)
    set_target_properties(kestavo_wasi PROPERTIES IMPORTED_LOCATION ${prefix}/lib/libkestavo_wasi.a)
    set_property(TARGET PkgConfig::LIBZIP APPEND PROPERTY INTERFACE_LINK_LIBRARIES kestavo_wasi)
  endif()
  if(WIN32)
    # libzip's random names for its own temporary files.
    set_property(TARGET PkgConfig::LIBZIP APPEND PROPERTY INTERFACE_LINK_LIBRARIES advapi32)
  endif()
endfunction()
