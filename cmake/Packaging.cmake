# The Debian packages (cpack -G DEB; scripts/package.sh builds them in a clean Release tree):
#   strandix-cli    the install component "cli": strandix-cli and strandix-logger-sim with their
#                   manual pages, the completion, sensor.ini, the udev rule and whatever else is
#                   installed without a component; no Qt, for headless station boxes;
#   strandix-setup  the component "gui": the desktop application, its manual page, desktop
#                   entry, icons, AppStream data and MIME type; it depends on strandix-cli.
# Runtime dependencies come from the programs' shared libraries (dpkg-shlibdeps), so the packages
# depend on libraries and never on -dev packages.
set(CPACK_PACKAGE_VENDOR "The StrandixSetup developers")
set(CPACK_PACKAGE_CONTACT "StrandixSetup developers <support@strandix.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(STRANDIX_BUILD_GUI)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Debian revision: the changelog (data/debian/changelog) names the same version.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SOURCE strandix-setup)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME strandix-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/data/debian/postinst ${CMAKE_SOURCE_DIR}/data/debian/postrm)
# The first line is the summary; every line stays within 80 characters.
string(CONCAT CPACK_DEBIAN_CLI_DESCRIPTION
    "configure environmental data loggers from the command line\n"
    "strandix-cli reads the whole configuration of a data logger connected to a\n"
    "serial port, writes it back, compares it with a setup file, resets the logger\n"
    "and records its live measurements, from scripts and headless station boxes.\n"
    "It includes strandix-logger-sim, an emulated logger, and a udev rule that\n"
    "gives USB serial adapters to the user at the local seat.")

set(CPACK_DEBIAN_GUI_PACKAGE_NAME strandix-setup)
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS
    "strandix-cli (= ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})")
# Qt's native Wayland platform (without it the window runs through XWayland on a Wayland
# desktop, blurred when scaled) and its SVG icon engine (the scalable window icon; without it
# the program falls back to its built-in PNG sizes).
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "qt6-wayland, libqt6svg6")
string(CONCAT CPACK_DEBIAN_GUI_DESCRIPTION
    "configure environmental data loggers over a serial port\n"
    "StrandixSetup reads the whole configuration of a data logger connected to a\n"
    "serial port, lets you edit it on ten pages and writes it back. Configurations\n"
    "are kept as plain-text setup files. This is the desktop application; the\n"
    "command line comes with strandix-cli.")
include(CPack)
