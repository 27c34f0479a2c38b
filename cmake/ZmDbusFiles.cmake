# cmake -DPROGRAM=<server> -DEXEC=<Exec= path> -DSERVICE_DIR=<dir>
#       [-DINTERFACES_FILE=<file>] -P ZmDbusFiles.cmake
#
# Writes one D-Bus activation file per bus name that `PROGRAM --names` prints,
# each starting EXEC, into SERVICE_DIR; with INTERFACES_FILE, also the
# program's interface description (`PROGRAM --interfaces`). The build runs it
# for the build tree; an install rule can run it with the installed paths.
foreach(var IN ITEMS PROGRAM EXEC SERVICE_DIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "ZmDbusFiles.cmake needs -D${var}=")
    endif()
endforeach()

execute_process(COMMAND ${PROGRAM} --names OUTPUT_VARIABLE names RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --names failed: ${result}")
endif()
string(REGEX REPLACE "\n$" "" names "${names}")
string(REPLACE "\n" ";" names "${names}")
# The bus splits Exec= as a shell would: a path with other than plain
# characters (a folder with a blank) is one argument in single quotes.
set(exec "${EXEC}")
if(NOT exec MATCHES "^[A-Za-z0-9_./+-]+$")
    string(REPLACE "'" "'\\''" exec "${exec}")
    set(exec "'${exec}'")
endif()
file(MAKE_DIRECTORY ${SERVICE_DIR})
foreach(name IN LISTS names)
    file(WRITE ${SERVICE_DIR}/${name}.service.new "[D-BUS Service]\nName=${name}\nExec=${exec}\n")
    file(COPY_FILE ${SERVICE_DIR}/${name}.service.new ${SERVICE_DIR}/${name}.service ONLY_IF_DIFFERENT)
    file(REMOVE ${SERVICE_DIR}/${name}.service.new)
endforeach()

if(DEFINED INTERFACES_FILE)
    get_filename_component(dir ${INTERFACES_FILE} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    execute_process(COMMAND ${PROGRAM} --interfaces OUTPUT_FILE ${INTERFACES_FILE} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} --interfaces failed: ${result}")
    endif()
endif()
