# The release's version and date, as packaging/changelog gives them, for the
# build (included from CMakeLists.txt) and for the scripts that pack a
# release without configuring one (make dist).
#
#   compound_release_date(CHANGELOG VERSION)
#
# checks that the newest entry of CHANGELOG (newest first, in Debian's
# format) is for VERSION, and sets in the caller's scope:
#   COMPOUND_DATE               its date, YYYY-MM-DD, shown in the manual page
#   COMPOUND_SOURCE_DATE_EPOCH  the time every packed file is given: the
#                               environment's SOURCE_DATE_EPOCH where it is
#                               set, else the entry's own time, in seconds
#                               since 1970 (UTC), so that two builds of the
#                               same release give the same bytes with no
#                               setting at all, from git or from a tarball.
#
#   compound_project_version(CMAKELISTS)
#
# sets COMPOUND_VERSION to the version in the project() line of CMAKELISTS.

function(compound_project_version cmakelists)
  file(READ "${cmakelists}" text)
  if(NOT text MATCHES "project\\(compound VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)")
    message(FATAL_ERROR "${cmakelists}: no project(compound VERSION x.y.z ...) line")
  endif()
  set(COMPOUND_VERSION "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(compound_release_date changelog version)
  file(STRINGS "${changelog}" head LIMIT_COUNT 1)
  if(NOT head MATCHES "^compound \\(${version}\\) ")
    message(FATAL_ERROR "${changelog} does not begin with an entry for ${version}, "
                        "the version in CMakeLists.txt: ${head}")
  endif()
  # The entry ends with its signature line, dated as `date -R` writes it:
  #  -- name <address>  Tue, 22 Dec 2026 00:00:00 +0000
  file(STRINGS "${changelog}" signed REGEX "^ -- " LIMIT_COUNT 1)
  set(date_pattern ", ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  string(APPEND date_pattern "([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$")
  if(NOT signed MATCHES "${date_pattern}")
    message(FATAL_ERROR "${changelog}: no date in its first entry's last line: ${signed}")
  endif()
  set(day ${CMAKE_MATCH_1})
  set(year ${CMAKE_MATCH_3})
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months "${CMAKE_MATCH_2}" month)
  if(month LESS 0)
    message(FATAL_ERROR "${changelog}: no month named ${CMAKE_MATCH_2}: ${signed}")
  endif()
  math(EXPR month "${month} + 1")
  math(EXPR clock "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
  math(EXPR offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")

  # Days since 1970-01-01 of a date of the proleptic Gregorian calendar:
  # the year is taken to start in March, so that the leap day ends it, and
  # the 400-year cycles of 146097 days are counted from year 0.
  set(march_year ${year})
  if(month LESS_EQUAL 2)
    math(EXPR march_year "${year} - 1")
    math(EXPR march_month "${month} + 9")
  else()
    math(EXPR march_month "${month} - 3")
  endif()
  math(EXPR era "${march_year} / 400")
  math(EXPR year_of_era "${march_year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${march_month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
       "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR epoch "${days} * 86400 + ${clock} - ${offset}")

  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
      message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: $ENV{SOURCE_DATE_EPOCH}")
    endif()
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  endif()

  if(month LESS 10)
    set(month "0${month}")
  endif()
  if(day MATCHES "^[0-9]$")
    set(day "0${day}")
  endif()
  set(COMPOUND_DATE "${year}-${month}-${day}" PARENT_SCOPE)
  set(COMPOUND_SOURCE_DATE_EPOCH "${epoch}" PARENT_SCOPE)
endfunction()
