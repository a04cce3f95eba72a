file(CREATE_LINK "${WORK}/zp5.ini" "${WORK}/cfg-hard.ini")
