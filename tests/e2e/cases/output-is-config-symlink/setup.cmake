file(CREATE_LINK zp5.ini "${WORK}/cfg-link" SYMBOLIC)
