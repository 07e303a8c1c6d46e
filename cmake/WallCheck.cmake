# kestrow_add_wall_check(<library>): links every object of <library> into a program of its own, with
# only the libraries that <library> itself links. A function that calls into a room above it (an
# include that runs upward and uses what it names) then leaves a symbol undefined, and the build fails
# at this link instead of passing because the final program happens to link both rooms.
# The fuzz build instruments every library for a runtime only its fuzz targets link, so it has none.
function(kestrow_add_wall_check library)
    if(KESTROW_BUILD_FUZZ)
        return()
    endif()
    set(check "wall_check_${library}")
    add_executable(${check} "${PROJECT_SOURCE_DIR}/cmake/WallCheck.cpp")
    target_link_libraries(${check} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
    set_target_properties(${check} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/wall_checks")
endfunction()
