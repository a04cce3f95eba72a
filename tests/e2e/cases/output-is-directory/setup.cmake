file(MAKE_DIRECTORY "${WORK}/sub")
