# The Debian package (tools/package.sh): CPack's DEB generator. The run-time libraries come
# from dpkg-shlibdeps; the Qt platform plugins, Qt's Japanese translation and the dialogs' font
# are loaded at run time, so no library links them and they are named here.
set(VRN_PACKAGE_NAME morvella)
set(VRN_MAINTAINER "Morvella developers <developers@morvella.invalid>")

set(VRN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${VRN_PACKAGE_NAME})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${VRN_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${VRN_PACKAGE_NAME})
set(VRN_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(OUTPUT ${VRN_CHANGELOG_GZ}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${VRN_CHANGELOG_GZ}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(vrn_changelog ALL DEPENDS ${VRN_CHANGELOG_GZ})
install(FILES ${VRN_CHANGELOG_GZ} DESTINATION ${VRN_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VRN_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VRN_MAINTAINER})
set(CPACK_PACKAGE_VENDOR "Morvella developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file splitter and joiner for removable media (Japanese UI)")
# The summary above is the synopsis line; packaging/description is the extended description,
# kept as written (CPackDeb indents its lines and turns the empty one into " .").
file(READ ${CMAKE_SOURCE_DIR}/packaging/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/packaging/description)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The folders every system has already belong to base-files and other packages.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
