# Run by `cmake --install` (and by CPack) through install(CODE): the files that
# name installed programs by their absolute path, written for the prefix of
# this very install, which `--prefix` may choose long after configuring:
# the activation files of the servers and the menu entry.
#
# Given by the install rule: ZM_BINDIR and ZM_DATADIR (GNUInstallDirs,
# relative to the prefix or absolute), ZM_DESKTOP_ID, ZM_DESKTOP_TEMPLATE,
# ZM_DBUS_FILES_SCRIPT, ZM_SERVERS (the build's server programs), ZM_STAGE
# (a folder of the build tree for the files before they are installed).

include("${CMAKE_CURRENT_LIST_DIR}/InstallPrefix.cmake")

# A path as one argument of a desktop entry's Exec key: as it stands when it
# holds only plain characters, otherwise quoted, with the entry's quoting and
# string escapes, and % doubled.
function(zm_exec_argument out path)
    if(path MATCHES "^[A-Za-z0-9_./+-]+$")
        set(${out} "${path}" PARENT_SCOPE)
        return()
    endif()
    string(REPLACE "\\" "\\\\\\\\" quoted "${path}")
    foreach(reserved IN ITEMS "\"" "`" "$")
        string(REPLACE "${reserved}" "\\\\${reserved}" quoted "${quoted}")
    endforeach()
    string(REPLACE "%" "%%" quoted "${quoted}")
    set(${out} "\"${quoted}\"" PARENT_SCOPE)
endfunction()

zm_installed_dir(bindir "${ZM_BINDIR}")
zm_installed_dir(datadir "${ZM_DATADIR}")
if(bindir MATCHES "[\r\n]")
    message(FATAL_ERROR "A program folder with a line break cannot be named in a desktop entry: ${bindir}")
endif()
# One stage per destination, so installs into other prefixes never meet.
string(MD5 stage_key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(stage "${ZM_STAGE}/${stage_key}")
file(REMOVE_RECURSE "${stage}")

foreach(server IN LISTS ZM_SERVERS)
    get_filename_component(name "${server}" NAME)
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${server}" "-DEXEC=${bindir}/${name}"
                            "-DSERVICE_DIR=${stage}/services" -P "${ZM_DBUS_FILES_SCRIPT}"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "The activation files of ${name} could not be written")
    endif()
endforeach()
file(GLOB services "${stage}/services/*.service")
file(INSTALL DESTINATION "${datadir}/dbus-1/services" TYPE FILE FILES ${services})

zm_exec_argument(ZM_EXEC "${bindir}/ZM_Tasks")
string(REPLACE "\\" "\\\\" ZM_TRY_EXEC "${bindir}/ZM_Tasks")
configure_file("${ZM_DESKTOP_TEMPLATE}" "${stage}/${ZM_DESKTOP_ID}.desktop" @ONLY)
file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE FILES "${stage}/${ZM_DESKTOP_ID}.desktop")
