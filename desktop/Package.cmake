# The Debian package: `cpack -G DEB` in the build folder makes
# zm-tasks_<version>_<architecture>.deb of what `cmake --install` puts under
# /usr. Its dependencies are the packages of the libraries its programs link,
# found by dpkg-shlibdeps (Debian's libqt6gui6 carries the X11 and offscreen
# window system plugins the program loads).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zm-tasks)
set(CPACK_PACKAGE_VENDOR ZM)
set(CPACK_PACKAGE_CONTACT "ZM <zm-tasks@zm.test>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "task list of the ZM module system")
set(CPACK_PACKAGE_DESCRIPTION "ZM_Tasks keeps a list of tasks, each with a name, a title, a comment, a start
and an end: add, edit, delete and postpone them from a small window.

The package also holds the module system's core (zm-core) and its log
service (zm-logsystem), which the session bus starts on demand.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# QtKeychain opens libsecret only when the sync password is read or kept, so
# dpkg-shlibdeps cannot see it; it comes beside what it finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsecret-1-0")
# The session bus starts the servers; without one the program runs alone.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "default-dbus-session-bus | dbus-session-bus")
# Debian ships programs without their debugging information.
set(CPACK_STRIP_FILES ON)
include(CPack)
