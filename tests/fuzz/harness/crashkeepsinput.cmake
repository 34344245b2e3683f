# A crash in a fuzz target leaves a crash-* file, and the target run on that file crashes again.
#   cmake -DTARGET=<fuzz target> -DWORK=<empty folder> -DKIND=abort|fault -P crashkeepsinput.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/seeds ${WORK}/found ${WORK}/run)
file(WRITE ${WORK}/seeds/harmless "harmless")
file(WRITE ${WORK}/seeds/crashes "${KIND} here")
execute_process(COMMAND ${TARGET} -runs=100 -seed=7 -artifact_prefix=${WORK}/found/
                        ${WORK}/run ${WORK}/seeds
                WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(_result EQUAL 0)
    message(FATAL_ERROR "the ${KIND} did not end the run:\n${_out}")
endif()
file(GLOB _crashes ${WORK}/found/crash-*)
list(LENGTH _crashes _count)
if(NOT _count EQUAL 1)
    message(FATAL_ERROR "${_count} crash files after the ${KIND}:\n${_out}")
endif()
if(EXISTS ${WORK}/BugReport.txt)
    message(FATAL_ERROR "the program's crash report took the crash from the fuzzer:\n${_out}")
endif()
file(READ ${_crashes} _input)
if(NOT _input MATCHES "^${KIND}")
    message(FATAL_ERROR "the crash file holds \"${_input}\", not the input that crashed")
endif()
execute_process(COMMAND ${TARGET} ${_crashes} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(_result EQUAL 0 OR NOT _out MATCHES "deadly signal|SEGV")
    message(FATAL_ERROR "the crash file does not reproduce the ${KIND}:\n${_out}")
endif()
