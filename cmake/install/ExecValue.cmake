# pomizell_exec_value(OUT PATH): the Exec value of a desktop entry that runs PATH without
# arguments, the same form the program writes for start at login: the path in double quotes with
# ", `, $ and \ escaped inside them and % doubled (a single one starts a field code), then the
# general string escape (backslashes doubled, line breaks and tabs written out).
function(pomizell_exec_value out path)
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" value "${path}")
  string(REPLACE "%" "%%" value "${value}")
  set(value "\"${value}\"")
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
