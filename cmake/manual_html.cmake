# manual_html.cmake: a manual page as HTML, for readers without man and for
# the language server's links, each finding's entry anchored by its code:
#
#   cmake -DMANDOC=<mandoc> -DPAGE=<man/zp5-check.1> -DOUT=<zp5-check.html> -P manual_html.cmake
#
# mandoc names an entry after its text up to the first hyphen ("near" for
# near-key, "no~2" for no-minzp5); under FINDINGS each entry's anchor becomes
# its code ("#near-key"), which stays put when entries come and go.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${MANDOC}" -T html "${PAGE}" OUTPUT_VARIABLE html RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mandoc failed on ${PAGE}: ${rc}")
endif()
string(FIND "${html}" "id=\"FINDINGS\"" findings)
if(findings GREATER_EQUAL 0)
  string(SUBSTRING "${html}" 0 ${findings} before)
  string(SUBSTRING "${html}" ${findings} -1 after)
  string(REGEX REPLACE
    "<dt id=\"[^\"]*\"><a class=\"permalink\" href=\"#[^\"]*\"><b>([a-z0-9-]+)</b>"
    "<dt id=\"\\1\"><a class=\"permalink\" href=\"#\\1\"><b>\\1</b>" after "${after}")
  set(html "${before}${after}")
endif()
file(WRITE "${OUT}" "${html}")
