# make_recipe.cmake: runs the Make recipe that docs/build-integration.md
# gives (its ```make block, taken from the page as it stands) on a read-only
# configuration, with GNU make and the built zp5 and zp5-check named by
# relative paths, and checks the first build, in which zp5-check prints
# nothing, no rerun when nothing changed, a comment edit that reruns zp5 but
# leaves the table and a file made from it alone, a table deleted by hand
# that the next make makes again, a warning of zp5-check
# that names the configuration and fails the build only with ZP5_STRICT=1
# (with a line naming the finding), and that a broken configuration fails
# the build saying why, leaves no table and fails again. The page's plain rule, `pwm_table.c: zp5.ini ; zp5`, shows the fault
# the recipe prevents: the partial table survives and the next make takes it
# as up to date. Also: `make -q` answers 0 after a full build; ZP5_STRICT=1
# checks a tree built without it again; the block keeps the makefile's
# default goal, pasted above or below its first rule; an OUT= that is not
# the configuration's OutFile= stops make with a message naming both; and
# names holding make's or the shell's own text ($(...), @, quotes, spaces)
# or leading out of the folder write nothing outside it.
#
#   cmake -DDOC=<build-integration.md> -DMAKE=<make> -DZP5=<zp5>
#         -DZP5_CHECK=<zp5-check> -DWORK=<scratch> -P make_recipe.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/recipe_common.cmake")
require_vars(DOC MAKE ZP5 ZP5_CHECK WORK)
recipe_from_page("${DOC}" make recipe)
file(READ "${DOC}" page)
if(NOT page MATCHES "A plain rule such as `pwm_table.c: zp5.ini ; zp5`")
  message(FATAL_ERROR "${DOC} no longer names the plain rule this test runs")
endif()
# The plain rule, in the recipe's folders.
string(CONCAT plain_recipe "gen/pwm/pwm_table.c: tables/pwm/zp5.ini\n"
  "\tmkdir -p $(@D) && cp $< $(@D)/zp5.ini && chmod u+w $(@D)/zp5.ini && cd $(@D) && $(abspath $(ZP5))\n")
# What the firmware would build from the table: a copy, made again only when
# the table's time changes.
set(user_rule "gen/pwm/copy.c: gen/pwm/pwm_table.c\n\tcp $< $@\n")

set(table gen/pwm/pwm_table.c)

# A finding of zp5-check: "<file>:<line>:<column>: <severity>: <text> [<code>]".
set(finding_line "[^\n]*:[0-9]+:[0-9]+: (error|warning|note): [^\n]*\\[[a-z0-9-]+\\]")

# Runs make in `dir` on `target` (and any further arguments) with ZP5 and
# ZP5_CHECK given as paths relative to `dir`.
function(run_make dir target)
  foreach(tool ZP5 ZP5_CHECK)
    file(RELATIVE_PATH path "${dir}" "${${tool}}")
    if(NOT path MATCHES "/")
      set(path "./${path}")
    endif()
    set(${tool}_arg "${tool}=${path}")
  endforeach()
  execute_process(COMMAND "${MAKE}" "${ZP5_arg}" "${ZP5_CHECK_arg}" ${target} ${ARGN}
    WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(status "${rc}" PARENT_SCOPE)
  set(output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")

# With the recipe as the page gives it.
set(dir "${WORK}/recipe")
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${dir}/Makefile" "${recipe}\n${user_rule}")
write_config("${dir}" "${config}")
run_make("${dir}" gen/pwm/copy.c)
set(last_row "")
if(EXISTS "${dir}/${table}")
  file(STRINGS "${dir}/${table}" last_row REGEX "^   100\t")
endif()
check("first make, ZP5 a relative path: writes ${table} (last entry 100)"
      status STREQUAL 0 AND last_row AND EXISTS "${dir}/gen/pwm/copy.c")
check("first make: zp5-check prints nothing for the clean, read-only configuration"
      NOT output MATCHES "${finding_line}")
run_make("${dir}" gen/pwm/copy.c)
check("second make: up to date, no zp5 run"
      status STREQUAL 0 AND output MATCHES "is up to date")
run_make("${dir}" gen/pwm/copy.c -q)
check("make -q after the full build: 0, nothing out of date" status STREQUAL 0)
run_make("${dir}" gen/pwm/copy.c -n)
check("make -n after the full build: no command" status STREQUAL 0 AND NOT output MATCHES "zp5|cp ")
file(TIMESTAMP "${dir}/${table}" table_time "%s")
write_config("${dir}" "${config}; a comment line\n")
run_make("${dir}" gen/pwm/copy.c)
file(TIMESTAMP "${dir}/${table}" new_table_time "%s")
check("comment edit: zp5 runs, the table keeps its time, the file made from it is not remade"
      status STREQUAL 0 AND output MATCHES "zp5" AND NOT output MATCHES "cp gen/pwm/pwm_table.c"
      AND table_time STREQUAL new_table_time)
run_make("${dir}" gen/pwm/copy.c)
check("make after the comment edit: up to date"
      status STREQUAL 0 AND output MATCHES "is up to date")
file(REMOVE "${dir}/${table}")
run_make("${dir}" gen/pwm/copy.c)
check("a table deleted by hand: the next make makes it again"
      status STREQUAL 0 AND EXISTS "${dir}/${table}" AND output MATCHES "--build-table")
run_make("${dir}" gen/pwm/copy.c -q)
check("make -q after the table came back: 0" status STREQUAL 0)
string(REPLACE "maxZP5=100" "maxZP5=2,5" mistaken "${config}")
write_config("${dir}" "${mistaken}")
run_make("${dir}" ${table})
check("a comma in maxZP5=: make goes on and zp5-check's warning names the configuration"
      status STREQUAL 0 AND EXISTS "${dir}/${table}"
      AND output MATCHES "\ntables/pwm/zp5.ini:3:9: warning: [^\n]*\\[number-trailing\\]")
run_make("${dir}" ${table} ZP5_STRICT=1)
check("the same tree, built, with ZP5_STRICT=1: make checks again, fails on the warning with a line naming it and the strict rule; no table"
      NOT status STREQUAL 0 AND NOT EXISTS "${dir}/${table}"
      AND output MATCHES "tables/pwm/zp5.ini:3:9: warning:"
      AND output MATCHES "tables/pwm/zp5.ini:3:9: this warning .number-trailing. fails the table, which is STRICT")
write_config("${dir}" "${broken}")
run_make("${dir}" ${table})
check("broken configuration: make fails, says why, and deletes ${table}"
      NOT status STREQUAL 0 AND NOT EXISTS "${dir}/${table}"
      AND output MATCHES "tables/pwm/zp5.ini: zp5 failed .status 3.;")
run_make("${dir}" ${table})
check("broken configuration, make again: zp5 runs again and make fails again"
      NOT status STREQUAL 0 AND NOT EXISTS "${dir}/${table}")
write_config("${dir}" "${config}")
run_make("${dir}" ${table})
check("mended configuration: make succeeds"
      status STREQUAL 0 AND EXISTS "${dir}/${table}")

# The default goal, with the block pasted above and below the first rule.
foreach(place above below)
  set(dir "${WORK}/goal-${place}")
  file(MAKE_DIRECTORY "${dir}")
  set(first "firmware: gen/pwm/copy.c\n\t@echo firmware built\n")
  if(place STREQUAL "above")
    file(WRITE "${dir}/Makefile" "${recipe}\n${first}${user_rule}")
  else()
    file(WRITE "${dir}/Makefile" "${first}${recipe}\n${user_rule}")
  endif()
  write_config("${dir}" "${config}")
  run_make("${dir}" "")
  check("the block pasted ${place} the first rule: a plain make builds that rule's target"
        status STREQUAL 0 AND output MATCHES "firmware built")
endforeach()

# An OutFile= other than OUT, and names of make's and the shell's own text:
# make stops naming both, writes no table and nothing beside the victim.
set(dir "${WORK}/names")
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${dir}/Makefile" "${recipe}\n")
set(victim "${dir}/victim")
foreach(name "other.c" "$(shell touch victim)" "@victim" "'x'; touch victim" "a b.c"
             "`touch victim`" "../../victim")
  file(REMOVE "${victim}")
  string(REPLACE "OutFile=pwm_table.c" "OutFile=${name}" named "${config}")
  write_config("${dir}" "${named}")
  run_make("${dir}" ${table})
  check("OutFile=${name} with OUT pwm_table.c: make stops naming both, no table, no victim"
        NOT status STREQUAL 0 AND NOT EXISTS "${victim}" AND NOT EXISTS "${dir}/${table}"
        AND output MATCHES "tables/pwm/zp5.ini:1: the \"OutFile=\" line names '[^\n]*', but the build expects 'pwm_table.c'")
endforeach()
file(WRITE "${victim}" "keep me\n")
file(WRITE "${dir}/Makefile" "${recipe}\n$(eval $(call zp5_table,pwm,../../victim))\n")
write_config("${dir}" "${config}")
string(REPLACE "OutFile=pwm_table.c" "OutFile=../../victim" named "${config}")
write_config("${dir}" "${named}")
run_make("${dir}" gen/pwm/zp5.stamp)
file(READ "${victim}" victim_text)
check("OutFile= and OUT both ../../victim: make stops, the file outside is whole"
      NOT status STREQUAL 0 AND victim_text STREQUAL "keep me\n"
      AND output MATCHES "names [.][.]/[.][.]/victim, whose \"[.][.]\" leads outside[^\n]*nothing is written")

# An output in a folder of its own below gen/<name>/: the step makes the
# folder, in its scratch folder and beside the stamp.
file(WRITE "${dir}/Makefile" "${recipe}\n$(eval $(call zp5_table,pwm,sub/pwm_table.c))\n")
string(REPLACE "OutFile=pwm_table.c" "OutFile=sub/pwm_table.c" named "${config}")
write_config("${dir}" "${named}")
run_make("${dir}" gen/pwm/sub/pwm_table.c)
check("OutFile=sub/pwm_table.c: make writes gen/pwm/sub/pwm_table.c"
      status STREQUAL 0 AND EXISTS "${dir}/gen/pwm/sub/pwm_table.c")

# The plain rule: the fault the recipe prevents.
set(dir "${WORK}/plain")
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${dir}/Makefile" "${plain_recipe}")
write_config("${dir}" "${broken}")
run_make("${dir}" ${table})
check("plain rule: make fails but the partial ${table} stays"
      NOT status STREQUAL 0 AND EXISTS "${dir}/${table}")
run_make("${dir}" ${table})
check("plain rule: the next make takes the partial table as up to date"
      status STREQUAL 0 AND output MATCHES "is up to date")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} checks of the Make recipe failed")
endif()
