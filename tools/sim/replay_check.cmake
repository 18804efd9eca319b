# Runs the simulator over several matches, then the last one alone from the seed its header
# printed, and fails unless the two transcripts of that match agree line for line.
# cmake -DSIM=path/to/marbolt-sim -DARGS="--seats;3;--mode;quick" -P replay_check.cmake

function(match_section output number result)
    string(FIND "${output}" "match ${number} seed " begin)
    if(begin EQUAL -1)
        message(FATAL_ERROR "no transcript of match ${number}")
    endif()
    string(SUBSTRING "${output}" ${begin} -1 rest)
    string(FIND "${rest}" "\nmatches: " end)
    string(SUBSTRING "${rest}" 0 ${end} section)
    # The header's match number differs between the run and the replay; the rest must not.
    string(FIND "${section}" "\n" newline)
    string(SUBSTRING "${section}" 0 ${newline} header)
    string(SUBSTRING "${section}" ${newline} -1 body)
    set(${result}_header "${header}" PARENT_SCOPE)
    set(${result}_body "${body}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${SIM} --matches 3 --seed 5 --transcript ${ARGS}
                OUTPUT_VARIABLE run RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the run failed: ${status}")
endif()
match_section("${run}" 2 last)
string(REGEX MATCH "seed ([0-9]+)" _ "${last_header}")
set(seed ${CMAKE_MATCH_1})

execute_process(COMMAND ${SIM} --matches 1 --seed ${seed} --transcript ${ARGS}
                OUTPUT_VARIABLE replay RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the replay failed: ${status}")
endif()
match_section("${replay}" 0 alone)
if(NOT last_body STREQUAL alone_body)
    file(WRITE run.txt "${last_body}")
    file(WRITE replay.txt "${alone_body}")
    message(FATAL_ERROR "match 2 (seed ${seed}) plays differently alone; see run.txt, replay.txt")
endif()
string(LENGTH "${alone_body}" length)
message(STATUS "match 2 (seed ${seed}) replayed alone: ${length} characters alike")
