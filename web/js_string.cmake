# js_string.cmake: zp5_js_string(<out_var> <text>) sets out_var to text as the
# inside of a double-quoted JavaScript string literal.

function(zp5_js_string out_var text)
  # Backslashes first, then quotes and controls.
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()
