file(MAKE_DIRECTORY "${WORK}/zp5.ini")
