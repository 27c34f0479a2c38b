# Every test starts without a session bus, so none reaches the user's; tests
# that need one start a private bus of their own (tests/support/PrivateBus.h).
set(ZM_TEST_NO_BUS "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/zm-tests-have-no-session-bus") # as tests/support/NoSessionBus.h
# Every test also gets ZM_TEST_ENVIRONMENT (the sanitizer options of the build).

# zm_add_gtest(<name> [ONE_PROCESS] [TIMEOUT <s>] SOURCES ... LIBS ...): a GoogleTest program
# whose tests CTest runs one per process, so each test gets its own temporary
# folder and `ctest -j2` is safe. ONE_PROCESS: the program's tests share one
# costly set-up of their suite and run as one CTest test. TIMEOUT: seconds per
# CTest test (300 by default).
function(zm_add_gtest name)
    cmake_parse_arguments(ARG "ONE_PROCESS" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zm_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    zm_require_targets(${name} ${ARG_LIBS})
    set(environment "ZM_ANSI_CODEPAGE=WINDOWS-1251;${ZM_TEST_NO_BUS};${ZM_TEST_ENVIRONMENT};${ARG_ENVIRONMENT}")
    if(ARG_ONE_PROCESS)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${ARG_TIMEOUT})
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${ARG_TIMEOUT})
    endif()
endfunction()

# zm_add_qtest(<name> SOURCES ... LIBS ...): a QtTest program run offscreen.
function(zm_add_qtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zm_test_support Qt6::Test Qt6::Widgets)
    zm_require_targets(${name} ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZM_ANSI_CODEPAGE=WINDOWS-1251;${ZM_TEST_NO_BUS};${ZM_TEST_ENVIRONMENT};${ARG_ENVIRONMENT}"
        TIMEOUT 300)
endfunction()
