# The Debian package (cpack -G DEB; scripts/package.sh builds it in a clean Release tree).
# Runtime dependencies come from the programs' shared libraries (dpkg-shlibdeps), so the package
# depends on the Qt 6 libraries and never on -dev packages.
set(CPACK_PACKAGE_NAME strandix-setup)
set(CPACK_PACKAGE_VENDOR "The StrandixSetup developers")
set(CPACK_PACKAGE_CONTACT "StrandixSetup developers <support@strandix.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configure environmental data loggers over a serial port")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "StrandixSetup reads the whole configuration of a data logger connected to a serial port, "
    "lets you edit it on ten pages and writes it back. Configurations are kept as plain-text "
    "setup files. Includes strandix-cli for scripts and strandix-logger-sim, an emulated logger.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/data/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
