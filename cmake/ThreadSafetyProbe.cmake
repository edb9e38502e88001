# Tests that the thread-safety analysis is really on: cmake/thread_safety_probe.cpp compiles
# cleanly as it is, and each fault planted in it with a NC_MISUSE_* macro is reported.
set(nc_probe_command ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -Wall -Wextra -Wthread-safety
    -Werror=thread-safety -I${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/cmake/thread_safety_probe.cpp)

add_test(NAME thread_safety_probe_compiles COMMAND ${nc_probe_command})

# Each planted fault and the report it must draw.
set(nc_probe_faults
    "UNGUARDED_READ|reading variable 'value_' requires holding mutex 'mutex_'"
    "CALL_WITHOUT_LOCK|calling function 'valueLocked' requires holding mutex 'mutex_'"
    "READ_AFTER_RELEASE|reading variable 'value_' requires holding mutex 'mutex_'"
    "UNANNOTATED_PREDICATE|reading variable 'ready_' requires holding mutex 'mutex_'"
    "LOCK_HELD_TWICE|cannot call function 'put' while mutex 'mutex_' is held")
foreach(fault IN LISTS nc_probe_faults)
  string(REPLACE "|" ";" parts "${fault}")
  list(GET parts 0 name)
  list(GET parts 1 report)
  string(TOLOWER "${name}" lower)
  add_test(NAME thread_safety_probe_reports_${lower} COMMAND ${nc_probe_command} -DNC_MISUSE_${name})
  set_tests_properties(thread_safety_probe_reports_${lower} PROPERTIES PASS_REGULAR_EXPRESSION "${report}")
endforeach()
