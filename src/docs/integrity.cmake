# Subresource Integrity hashes ("sha384-<base64 of the digest>"), which CMake does not make itself.
#
# Included, it defines morvane_integrity() and morvane_require_integrity(). Run as a script, with
# -DFILE=<file> -DINTEGRITY=<hash>, it fails unless the file has that hash.

# The base64 form of the bytes written as `hex`.
function(morvane_base64_of_hex out hex)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(result "")
  set(at 0)
  while(at LESS length)
    # Three bytes give four characters; a shorter last group is padded with "=".
    math(EXPR left "${length} - ${at}")
    if(left GREATER 6)
      set(left 6)
    endif()
    string(SUBSTRING "${hex}" ${at} ${left} group)
    math(EXPR value "0x${group} << (24 - ${left} * 4)")
    math(EXPR characters "${left} / 2 + 1")
    foreach(shift 18 12 6 0)
      if(characters GREATER 0)
        math(EXPR index "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${alphabet}" ${index} 1 character)
        string(APPEND result "${character}")
      else()
        string(APPEND result "=")
      endif()
      math(EXPR characters "${characters} - 1")
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The hash of a file by `algorithm` (sha256, sha384 or sha512).
function(morvane_integrity out algorithm file)
  string(TOUPPER "${algorithm}" upper)
  file(${upper} "${file}" hex)
  morvane_base64_of_hex(base64 "${hex}")
  set(${out} "${algorithm}-${base64}" PARENT_SCOPE)
endfunction()

# Fails unless `file` has the hash `integrity`, whose algorithm it names.
function(morvane_require_integrity file integrity)
  string(REGEX MATCH "^sha(256|384|512)-" prefix "${integrity}")
  if(NOT prefix)
    message(FATAL_ERROR "Not an integrity hash: ${integrity}")
  endif()
  string(REPLACE "-" "" algorithm "${prefix}")
  morvane_integrity(actual ${algorithm} "${file}")
  if(NOT actual STREQUAL integrity)
    message(FATAL_ERROR "${file} is not the file this build is made for: its hash is ${actual}, "
                        "not ${integrity}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED FILE)
  morvane_require_integrity("${FILE}" "${INTEGRITY}")
endif()
