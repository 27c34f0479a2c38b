# cmake -DZM_MODULES_CMAKE=<ZmModules.cmake> -DGENERATOR=<generator> -DWORK_DIR=<folder> -P ZmLayeringTest.cmake
# Builds a copy of the Layering project once per case, with a probe source in
# the case's module that includes the case's header, and checks that it
# builds, or fails because that header is not found.
# A case: what it shows | the module | the header it includes | builds (1) or not (0).
cmake_minimum_required(VERSION 3.25)
set(cases
    "a module's own header|base|base/Base.h|1"
    "a declared dependency's header|top|middle/Middle.h|1"
    "the header of a dependency's dependency|top|base/Base.h|1"
    "a higher module's header|base|top/Top.h|0"
    "the header of a module beside it, not declared|aside|middle/Middle.h|0"
)
set(project "${WORK_DIR}/Layering")
set(build "${WORK_DIR}/build")
file(REMOVE_RECURSE "${WORK_DIR}")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/Layering/" DESTINATION "${project}")
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${project} -B ${build} -G ${GENERATOR} -DZM_MODULES_CMAKE=${ZM_MODULES_CMAKE}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the Layering project does not configure:\n${output}")
endif()

set(failures "")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 module)
    list(GET fields 2 header)
    list(GET fields 3 builds)
    # One probe at a time; the module's sources are found anew at each build.
    file(GLOB old_probes "${project}/*/Probe.cpp")
    if(old_probes)
        file(REMOVE ${old_probes})
    endif()
    file(WRITE "${project}/${module}/Probe.cpp" "#include \"${header}\"\n\nint Probe() { return 0; }\n")
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${build}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(builds AND NOT result EQUAL 0)
        string(APPEND failures "\n${name}: ${module} including ${header} does not build:\n${output}")
    elseif(NOT builds AND result EQUAL 0)
        string(APPEND failures "\n${name}: ${module} including ${header} builds; it must not")
    elseif(NOT builds AND NOT output MATCHES "${header}: No such file")
        string(APPEND failures "\n${name}: the build failed, but not for want of ${header}:\n${output}")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
