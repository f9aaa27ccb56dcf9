# What `cmake --install` ships: liborvel.so (every engine and product module behind the C API,
# which is all it exports), liborvel.a (the same modules in one archive), the public C header,
# the CMake package (find_package(Orvel) -> Orvel::orvel, Orvel::orvel_static), orvel.pc, the
# desktop command, and under share/orvel the scenes and the assets the core loads at run time.
# Included last by the root CMakeLists.txt, once every module exists.
include(CMakePackageConfigHelpers)

set(ORVEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orvel)
set(ORVEL_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package)

# The static modules the C API needs, in link order from orvel_app down: targets this project
# builds, read from their link lists (which may wrap an entry in $<LINK_ONLY:...>).
function(orvel_collect_static_modules target out)
  set(seen ${${out}})
  get_target_property(links ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  foreach(item IN LISTS links interface)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(NOT TARGET ${item} OR item IN_LIST seen)
      continue()
    endif()
    get_target_property(imported ${item} IMPORTED)
    get_target_property(type ${item} TYPE)
    if(imported OR NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    list(APPEND seen ${item})
    orvel_collect_static_modules(${item} seen)
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The system libraries those modules link, as pkg-config module names: what a static link of
# liborvel.a needs. Each PkgConfig::<PREFIX> target remembers the modules it was asked for.
function(orvel_collect_pkg_modules modules out)
  set(found)
  foreach(m IN LISTS modules)
    get_target_property(links ${m} LINK_LIBRARIES)
    foreach(item IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      if(item MATCHES "^PkgConfig::(.+)$")
        set(args "$CACHE{__pkg_config_arguments_${CMAKE_MATCH_1}}")
        if(NOT args)
          message(FATAL_ERROR "${item}: its pkg-config module names are unknown; liborvel.a cannot list it")
        endif()
        list(REMOVE_ITEM args REQUIRED QUIET IMPORTED_TARGET GLOBAL NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH)
        list(APPEND found ${args})
      elseif(item MATCHES "^SDL2::")
        list(APPEND found sdl2)
      elseif(TARGET ${item} OR item STREQUAL "Threads::Threads" OR item MATCHES "^nlohmann_json::")
        # Our own modules, threads (-pthread below) and header-only libraries.
      elseif(item STREQUAL "${CMAKE_DL_LIBS}")
      else()
        message(FATAL_ERROR "${m} links ${item}, which liborvel.a does not know how to list for its users")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES found)
  list(SORT found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(ORVEL_STATIC_MODULES)
orvel_collect_static_modules(orvel_app ORVEL_STATIC_MODULES)
list(PREPEND ORVEL_STATIC_MODULES orvel_app)
orvel_collect_pkg_modules("${ORVEL_STATIC_MODULES}" ORVEL_PKG_MODULES)
list(JOIN ORVEL_PKG_MODULES " " ORVEL_PKG_REQUIRES)
# orvel.pc names them as link flags (Libs.private), not as Requires.private: pkg-config reads the
# latter for --cflags too, which would make every user of the shared library need their headers.
execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --static --libs ${ORVEL_PKG_MODULES}
  OUTPUT_VARIABLE ORVEL_PKG_STATIC_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config --static --libs ${ORVEL_PKG_REQUIRES} failed")
endif()

# ---- liborvel.so -------------------------------------------------------------------------------
# The whole of orvel_app (the C API lives there) and whatever it pulls from the other modules.
# The version script keeps every symbol but the C API's local, so the engine's C++ names cannot
# clash with a host's own copies of the same libraries.
file(WRITE ${ORVEL_PACKAGE_DIR}/liborvel.c "/* liborvel.so is made of the static modules it links. */\n")
add_library(orvel_shared SHARED ${ORVEL_PACKAGE_DIR}/liborvel.c)
target_link_libraries(orvel_shared PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,orvel_app>")
target_link_options(orvel_shared PRIVATE "LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/liborvel.map")
if(NOT ORVEL_SANITIZE)
  # Every dependency is named at link time; a sanitizer's runtime comes with the program instead.
  target_link_options(orvel_shared PRIVATE "LINKER:--no-undefined")
endif()
set_target_properties(orvel_shared PROPERTIES
  OUTPUT_NAME orvel EXPORT_NAME orvel VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib
  LINKER_LANGUAGE CXX
  LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/liborvel.map)
target_include_directories(orvel_shared INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# ---- liborvel.a --------------------------------------------------------------------------------
# One archive of every module, so a static user links one file and the system libraries that
# orvel.pc (Requires.private) and Orvel::orvel_static name.
set(mri "CREATE ${PROJECT_BINARY_DIR}/lib/liborvel.a\n")
foreach(m IN LISTS ORVEL_STATIC_MODULES)
  string(APPEND mri "ADDLIB $<TARGET_FILE:${m}>\n")
endforeach()
string(APPEND mri "SAVE\nEND\n")
file(GENERATE OUTPUT ${ORVEL_PACKAGE_DIR}/liborvel.mri CONTENT "${mri}")
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/lib/liborvel.a
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/lib
  COMMAND ${CMAKE_COMMAND} -E rm -f ${PROJECT_BINARY_DIR}/lib/liborvel.a
  COMMAND ${CMAKE_AR} -M < ${ORVEL_PACKAGE_DIR}/liborvel.mri
  DEPENDS ${ORVEL_STATIC_MODULES} ${ORVEL_PACKAGE_DIR}/liborvel.mri
  COMMENT "Combining the modules into liborvel.a" VERBATIM)
add_custom_target(orvel_static_archive ALL DEPENDS ${PROJECT_BINARY_DIR}/lib/liborvel.a)

# ---- the build tree's share/ --------------------------------------------------------------------
# Programs of the build tree find their data as an installed library does (share/orvel beside an
# ancestor folder): the build root stages the source scenes and the generated content there.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/share/orvel)
foreach(pair "scenes;${PROJECT_SOURCE_DIR}/scenes" "assets;${ORVEL_CONTENT_DIR}")
  list(GET pair 0 name)
  list(GET pair 1 target)
  set(link ${PROJECT_BINARY_DIR}/share/orvel/${name})
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
  else()
    set(current "")
  endif()
  if(NOT current STREQUAL target)
    file(REMOVE ${link})
    file(CREATE_LINK ${target} ${link} SYMBOLIC)
  endif()
endforeach()

# ---- install ------------------------------------------------------------------------------------
install(TARGETS orvel_shared EXPORT OrvelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev)
install(FILES ${PROJECT_BINARY_DIR}/lib/liborvel.a DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT static)
install(FILES ${PROJECT_SOURCE_DIR}/orvel/app/CApi.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvel/app COMPONENT dev)
install(TARGETS orvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/scenes/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orvel/scenes
  COMPONENT runtime FILES_MATCHING PATTERN "*.json")
# The assets the scenes name (the built-in song, the shapes the preview's buttons show, the layer
# pictures of its layer button, the pickers' catalogue and the video effects' thumbnails); the
# sample catalogue goes to samples/ for examples and first tries (songs, photos, videos, bundle
# files).
install(FILES ${ORVEL_CONTENT_DIR}/songs/builtin.wav
  DESTINATION ${CMAKE_INSTALL_DATADIR}/orvel/assets/songs COMPONENT runtime)
install(DIRECTORY ${ORVEL_CONTENT_DIR}/particle-textures ${ORVEL_CONTENT_DIR}/layers
  ${ORVEL_CONTENT_DIR}/thumbs DESTINATION ${CMAKE_INSTALL_DATADIR}/orvel/assets COMPONENT runtime)
set(picker_bundles)
foreach(name filter_tint filter_mirror filter_frame transition_fade8 transition_slide
    transition_zoom effect_cool effect_warm)
  list(APPEND picker_bundles ${ORVEL_CONTENT_DIR}/bundles/${name}.bundle)
endforeach()
install(FILES ${picker_bundles}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/orvel/assets/bundles COMPONENT runtime)
install(DIRECTORY ${ORVEL_CONTENT_DIR}/bundles ${ORVEL_CONTENT_DIR}/photos ${ORVEL_CONTENT_DIR}/videos
  DESTINATION ${CMAKE_INSTALL_DATADIR}/orvel/samples COMPONENT samples)
install(FILES ${ORVEL_CONTENT_DIR}/songs/beat_20s.wav
  DESTINATION ${CMAKE_INSTALL_DATADIR}/orvel/samples/songs COMPONENT samples)

install(EXPORT OrvelTargets NAMESPACE Orvel:: FILE OrvelTargets.cmake
  DESTINATION ${ORVEL_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/OrvelConfig.cmake.in
  ${ORVEL_PACKAGE_DIR}/OrvelConfig.cmake INSTALL_DESTINATION ${ORVEL_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_DATADIR)
write_basic_package_version_file(${ORVEL_PACKAGE_DIR}/OrvelConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${ORVEL_PACKAGE_DIR}/OrvelConfig.cmake ${ORVEL_PACKAGE_DIR}/OrvelConfigVersion.cmake
  DESTINATION ${ORVEL_CMAKE_DIR} COMPONENT dev)

# orvel.pc finds its prefix from its own folder, so an installed tree can be moved.
file(RELATIVE_PATH ORVEL_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" ORVEL_PC_TO_PREFIX "${ORVEL_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/orvel.pc.in ${ORVEL_PACKAGE_DIR}/orvel.pc @ONLY)
install(FILES ${ORVEL_PACKAGE_DIR}/orvel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
