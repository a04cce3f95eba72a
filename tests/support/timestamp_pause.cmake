# pause_for_timestamps(): for the test scripts run with cmake -P that edit a
# file between two builds. Waits until a file written next has a later time
# than every file written before the call, as make, Ninja and CMake compare
# them: 50 ms where the file system keeps times finer than a second (ext4,
# tmpfs, Btrfs, XFS: the kernel's clock for them moves every few
# milliseconds), 1.1 s where it keeps whole seconds or where that cannot be
# told (no GNU stat).
function(pause_for_timestamps)
  get_property(pause GLOBAL PROPERTY ZP5_TIMESTAMP_PAUSE)
  if(pause STREQUAL "")
    set(pause 1.1)
    string(RANDOM LENGTH 8 tag)
    set(probe "${CMAKE_CURRENT_BINARY_DIR}/.zp5-timestamp-probe-${tag}")
    # Two probes, so that one written on a whole second does not mislead.
    foreach(i 1 2)
      file(WRITE "${probe}" "${i}")
      execute_process(COMMAND stat -c %y "${probe}" RESULT_VARIABLE rc OUTPUT_VARIABLE time
                      ERROR_QUIET)
      if(rc EQUAL 0 AND time MATCHES "\\.[0-9]*[1-9]")
        set(pause 0.05)
        break()
      endif()
      execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 0.01)
    endforeach()
    file(REMOVE "${probe}")
    set_property(GLOBAL PROPERTY ZP5_TIMESTAMP_PAUSE "${pause}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep "${pause}")
endfunction()
