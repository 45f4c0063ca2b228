# The Debian packages, made by CPack from the installation rules in one run: `cpack -G DEB` in a
# build folder, or scripts/package. Included from dist/CMakeLists.txt, after every install rule.
#
# Two packages, one per component of the installation, so that a machine that only packs (a CI
# runner, a server) installs no Qt, Mesa or X:
# - parvelox-pack (component `batch`): the batch tool, its manual page and its completion;
# - parvelox (component `window`): the window, its desktop entry, icons, MIME types, AppStream
#   metadata and manual page, with the batch tool of the same version and a Japanese font.

set(PARVELOX_PACKAGE_MAINTAINER "Parvelox developers <parvelox@users.noreply.github.com>"
    CACHE STRING "The Maintainer field of the Debian packages")
set(PARVELOX_HOMEPAGE "https://github.com/parvelox/parvelox")

set(PARVELOX_PACKAGE_COMPONENTS)
if(PARVELOX_BUILD_CLI)
  list(APPEND PARVELOX_PACKAGE_COMPONENTS batch)
endif()
if(PARVELOX_BUILD_GUI)
  list(APPEND PARVELOX_PACKAGE_COMPONENTS window)
endif()

# The documents every Debian package carries in /usr/share/doc/PACKAGE. The version has no
# Debian revision: the packages are made here, from the project's own sources (native packages),
# so the change log is changelog.gz. Both packages come from the one source, parvelox, and share
# its change log; parvelox-pack's copyright adds CLI11, which only it contains.
set(PARVELOX_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${PARVELOX_CHANGELOG_GZ}
                   COMMAND ${PARVELOX_GZIP} -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/changelog
                           > ${PARVELOX_CHANGELOG_GZ}
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/changelog
                   COMMENT "Compressing the packages' change log")
add_custom_target(parvelox_changelog ALL DEPENDS ${PARVELOX_CHANGELOG_GZ})
file(STRINGS changelog PARVELOX_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT PARVELOX_CHANGELOG_TOP MATCHES "^parvelox \\(${PROJECT_VERSION}\\) ")
  message(WARNING "dist/changelog does not begin with the entry of version ${PROJECT_VERSION}")
endif()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS copyright copyright-cli11)
file(READ copyright PARVELOX_COPYRIGHT)
file(READ copyright-cli11 PARVELOX_COPYRIGHT_CLI11)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/parvelox-pack/copyright
     CONTENT "${PARVELOX_COPYRIGHT}${PARVELOX_COPYRIGHT_CLI11}")
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/parvelox/copyright CONTENT "${PARVELOX_COPYRIGHT}")

set(PARVELOX_batch_PACKAGE parvelox-pack)
set(PARVELOX_window_PACKAGE parvelox)
foreach(component ${PARVELOX_PACKAGE_COMPONENTS})
  set(package ${PARVELOX_${component}_PACKAGE})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${package}/copyright ${PARVELOX_CHANGELOG_GZ}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parvelox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Parvelox developers")
set(CPACK_PACKAGE_CONTACT ${PARVELOX_PACKAGE_MAINTAINER})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build type keeps debugging information, which has no place in the installed programs.
set(CPACK_STRIP_FILES ON)
set(CPACK_PARVELOX_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/StripNotes.cmake)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${PARVELOX_PACKAGE_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE parvelox)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PARVELOX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PARVELOX_HOMEPAGE})
# The shared libraries (Qt, the C++ run time) are found by dpkg-shlibdeps in the programs, and
# added to each package's own Depends below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_BATCH_PACKAGE_NAME parvelox-pack)
# An LHA extractor lets the author look into the archives the tool makes.
set(CPACK_DEBIAN_BATCH_PACKAGE_RECOMMENDS "lhasa | libarchive-tools | p7zip-full")
# The synopsis is the first line; CPack indents the rest below it and writes an empty line as
# " .".
set(CPACK_DEBIAN_BATCH_DESCRIPTION
    "application packager for the P/ECE handheld, without a window
parvelox-pack prepares an application package for the Orvanta collection
of P/ECE software from a package file (.pvx): it writes the information
file (.qvi), gathers every file of the package into a folder and packs
that folder into an LHA archive. It links no graphical toolkit and asks
nothing, for scripts and continuous integration.

The window in which the author describes a package is in the package
parvelox.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME parvelox)
# Every text of the window is Japanese: without a Japanese font each label is drawn as boxes. The
# window takes IPA, Noto CJK, VL or Takao Gothic, in that order.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS
    "parvelox-pack (= ${PROJECT_VERSION}), "
    "fonts-ipafont-gothic | fonts-noto-cjk | fonts-vlgothic | fonts-takao-gothic")
string(JOIN "" CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS ${CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS})
# Qt's own Japanese texts, for the buttons of its dialogs.
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
    "application packager for the P/ECE handheld
Parvelox prepares an application package for the Orvanta collection of
P/ECE software. The author describes the package in a tabbed window (in
Japanese): the application's name, version and icon, the files to
transfer, the description and the creator. Parvelox saves the package
file (.pvx), writes the information file (.qvi), gathers every file of
the package into a folder and packs that folder into an LHA archive.

The command parvelox-pack, which does the same for a package file
without a window, comes with it in the package parvelox-pack.")

include(CPack)
