# The Debian package, made by CPack from the installation rules: `cpack -G DEB` in a build folder,
# or scripts/package. Included from dist/CMakeLists.txt, after every install rule.

set(PARVELOX_PACKAGE_MAINTAINER "Parvelox developers <parvelox@users.noreply.github.com>"
    CACHE STRING "The Maintainer field of the Debian package")
set(PARVELOX_HOMEPAGE "https://github.com/parvelox/parvelox")

# The documents every Debian package carries in /usr/share/doc/PACKAGE. The version has no
# Debian revision: the package is made here, from the project's own sources (a native package),
# so its change log is changelog.gz.
set(PARVELOX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/parvelox)
set(PARVELOX_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${PARVELOX_CHANGELOG_GZ}
                   COMMAND ${PARVELOX_GZIP} -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/changelog
                           > ${PARVELOX_CHANGELOG_GZ}
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/changelog
                   COMMENT "Compressing the package's change log")
add_custom_target(parvelox_changelog ALL DEPENDS ${PARVELOX_CHANGELOG_GZ})
install(FILES copyright ${PARVELOX_CHANGELOG_GZ} DESTINATION ${PARVELOX_DOC_DIR})
file(STRINGS changelog PARVELOX_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT PARVELOX_CHANGELOG_TOP MATCHES "^parvelox \\(${PROJECT_VERSION}\\) ")
  message(WARNING "dist/changelog does not begin with the entry of version ${PROJECT_VERSION}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parvelox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Parvelox developers")
set(CPACK_PACKAGE_CONTACT ${PARVELOX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build type keeps debugging information, which has no place in the installed programs.
set(CPACK_STRIP_FILES ON)
set(CPACK_PARVELOX_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/StripNotes.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PARVELOX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PARVELOX_HOMEPAGE})
# The shared libraries (Qt, the C++ run time) are found by dpkg-shlibdeps in the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the window needs to look right, and what lets the author look into the archives it makes:
# - a Japanese font, as every text of the window is Japanese (the window takes IPA, Noto CJK,
#   VL or Takao Gothic, in that order);
# - Qt's own Japanese texts, for the buttons of its dialogs;
# - an LHA extractor, for listing or unpacking the archives.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-ipafont-gothic | fonts-noto-cjk | fonts-vlgothic | fonts-takao-gothic, "
    "qt6-translations-l10n, lhasa | libarchive-tools | p7zip-full")
string(JOIN "" CPACK_DEBIAN_PACKAGE_RECOMMENDS ${CPACK_DEBIAN_PACKAGE_RECOMMENDS})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "application packager for the P/ECE handheld")
# The synopsis above becomes the first line; CPack indents this text below it and writes an
# empty line as " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Parvelox prepares an application package for the Orvanta collection of
P/ECE software. The author describes the package in a tabbed window (in
Japanese): the application's name, version and icon, the files to
transfer, the description and the creator. Parvelox saves the package
file (.pvx), writes the information file (.qvi), gathers every file of
the package into a folder and packs that folder into an LHA archive.

The command parvelox-pack does the same for a package file without a
window, for scripts and continuous integration.")

include(CPack)
