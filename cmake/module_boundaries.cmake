# The module map of the sources and the check that keeps includes inside it.
#
# Every module is a folder of sources (lib/base, lib/console, ..., mapview,
# patplot) that includes headers as "<module>/<file>.hpp". A module may include
# its own headers and those of the modules it depends on, directly or through
# them; it may also narrow that with NOT_INCLUDING (the pattern plotter links
# the crystallography only through the experiment's space-group and atom
# records and uses none of it itself). Unit tests (*_test.cpp) may also include
# the test support headers, "support/...". Relative includes ("../x.hpp") are
# refused everywhere: they would pass any boundary unseen.
#
# Works at configure time and in script mode (cmake -P), so that a fixture
# tree can prove that a forbidden include stops the configuration.

# vesk_declare_module(<name> DIR <folder> [DEPENDS <module>...] [NOT_INCLUDING <module>...])
function(vesk_declare_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIR" "DEPENDS;NOT_INCLUDING")
  set_property(GLOBAL APPEND PROPERTY VESK_MODULES ${name})
  set_property(GLOBAL PROPERTY VESK_MODULE_DIR_${name} ${arg_DIR})
  set_property(GLOBAL PROPERTY VESK_MODULE_DEPENDS_${name} ${arg_DEPENDS})
  set_property(GLOBAL PROPERTY VESK_MODULE_NOT_INCLUDING_${name} ${arg_NOT_INCLUDING})
endfunction()

# The module itself and every module it depends on, directly or not.
function(vesk_module_closure name out)
  set(seen ${name})
  set(todo ${name})
  while(todo)
    list(POP_FRONT todo m)
    get_property(deps GLOBAL PROPERTY VESK_MODULE_DEPENDS_${m})
    foreach(d IN LISTS deps)
      if(NOT d IN_LIST seen)
        list(APPEND seen ${d})
        list(APPEND todo ${d})
      endif()
    endforeach()
  endwhile()
  get_property(hidden GLOBAL PROPERTY VESK_MODULE_NOT_INCLUDING_${name})
  if(hidden)
    list(REMOVE_ITEM seen ${hidden})
  endif()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The 1-based number of the first line of `file` that holds `text`.
function(vesk_line_of file text out)
  file(READ ${file} content)
  string(FIND "${content}" "${text}" at)
  string(SUBSTRING "${content}" 0 ${at} before)
  string(REGEX REPLACE "[^\n]" "" newlines "${before}")
  string(LENGTH "${newlines}" n)
  math(EXPR n "${n} + 1")
  set(${out} ${n} PARENT_SCOPE)
endfunction()

# Scans every source and header of every declared module under `root` and
# stops with FATAL_ERROR at the first include across a boundary.
function(vesk_check_module_boundaries root)
  get_property(modules GLOBAL PROPERTY VESK_MODULES)
  set(known ${modules} support)
  set(problems "")
  foreach(m IN LISTS modules)
    vesk_module_closure(${m} allowed)
    get_property(dir GLOBAL PROPERTY VESK_MODULE_DIR_${m})
    file(GLOB files ${root}/${dir}/*.cpp ${root}/${dir}/*.hpp)
    foreach(f IN LISTS files)
      set(allowed_here ${allowed})
      if(f MATCHES "_test\\.cpp$")
        list(APPEND allowed_here support)
      endif()
      file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(inc IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" path "${inc}")
        set(bad "")
        if(path MATCHES "(^|/)\\.\\.?/")
          set(bad "is a relative include")
        elseif(path MATCHES "^([^/]+)/")
          set(target ${CMAKE_MATCH_1})
          if(target IN_LIST known AND NOT target IN_LIST allowed_here)
            set(bad "reaches module '${target}', which module '${m}' may not include")
          endif()
        endif()
        if(bad)
          vesk_line_of(${f} "${path}" line)
          file(RELATIVE_PATH rel ${root} ${f})
          string(APPEND problems "\n  ${rel}:${line}: #include \"${path}\" ${bad}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(problems)
    message(FATAL_ERROR "Includes across the module map:${problems}")
  endif()
endfunction()
