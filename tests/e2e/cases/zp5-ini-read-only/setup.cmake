file(CHMOD "${WORK}/zp5.ini" PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
# root (or a file system that ignores the mode) can still write it: nothing to show then
e2e_skip_if_read_only_ignored()
