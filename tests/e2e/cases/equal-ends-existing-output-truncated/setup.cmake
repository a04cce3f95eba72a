# an older, longer output file that the run must replace completely
string(REPEAT "old line that must not survive\n" 400 old)
file(WRITE "${WORK}/equal.c" "${old}")
