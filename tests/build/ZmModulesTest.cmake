# cmake -DZM_MODULES_CMAKE=<ZmModules.cmake> -DGENERATOR=<generator> -DWORK_DIR=<folder> -P ZmModulesTest.cmake
# Configures the ModuleDeps project with each case's dependencies and checks
# that the configure passes, or stops with a message naming the unknown one.
# A case: what it shows | deps of zm_first | deps of zm_second | the message ("" = passes).
cmake_minimum_required(VERSION 3.25)
set(cases
    "a module used before it is defined|zm_second||"
    "a misspelt module|zm_secnd||zm_first depends on zm_secnd, which no module or package defines"
    "a misspelt package target||Qt6::Wigdets|zm_second depends on Qt6::Wigdets, which no module or package defines"
)
set(failures "")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 first_deps)
    list(GET fields 2 second_deps)
    list(GET fields 3 expected)
    set(build "${WORK_DIR}/${name}")
    file(REMOVE_RECURSE "${build}")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/ModuleDeps -B ${build} -G ${GENERATOR}
                -DZM_MODULES_CMAKE=${ZM_MODULES_CMAKE}
                -DFIRST_DEPS=${first_deps} -DSECOND_DEPS=${second_deps}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(expected STREQUAL "")
        if(NOT result EQUAL 0)
            string(APPEND failures "\n${name}: the configure failed:\n${output}")
        endif()
    elseif(result EQUAL 0)
        string(APPEND failures "\n${name}: the configure passed; expected \"${expected}\"")
    else()
        string(REPLACE "\n" " " flat "${output}")
        string(REGEX REPLACE " +" " " flat "${flat}")
        string(FIND "${flat}" "${expected}" at)
        if(at EQUAL -1)
            string(APPEND failures "\n${name}: expected \"${expected}\" in:\n${output}")
        endif()
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
