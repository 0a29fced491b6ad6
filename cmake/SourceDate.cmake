# The one time of a build, taken from the sources so that the same commit makes the same bytes:
# SOURCE_DATE_EPOCH when set, else the last commit's date, else a fixed date for a source archive.
# Sets SOURCE_DATE (seconds since 1970) and SOURCE_DATE_ISO9660 (YYYYMMDDhhmmsscc, UTC).
set(SOURCE_DATE_FALLBACK 946684800)  # 2000-01-01 00:00:00 UTC

set(SOURCE_DATE "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(SOURCE_DATE "$ENV{SOURCE_DATE_EPOCH}")
  set(source_date_from "SOURCE_DATE_EPOCH")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    # Only this project's own history counts, not that of a checkout an archive was unpacked in.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel --absolute-git-dir
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE git_dirs RESULT_VARIABLE git_rc
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(git_rc EQUAL 0)
      string(REPLACE "\n" ";" git_dirs "${git_dirs}")
      list(GET git_dirs 0 git_top)
      list(GET git_dirs 1 git_dir)
      file(REAL_PATH "${git_top}" git_top)
      file(REAL_PATH "${CMAKE_SOURCE_DIR}" source_top)
      if(git_top STREQUAL source_top)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
          WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE SOURCE_DATE
          OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        set(source_date_from "last commit")
        # A new commit or checkout configures again, so the date follows it.
        foreach(moved "${git_dir}/logs/HEAD" "${git_dir}/HEAD")
          if(EXISTS "${moved}")
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${moved}")
          endif()
        endforeach()
      endif()
    endif()
  endif()
endif()
if(NOT SOURCE_DATE MATCHES "^[0-9]+$")
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a number of seconds, not '$ENV{SOURCE_DATE_EPOCH}'")
  endif()
  set(SOURCE_DATE ${SOURCE_DATE_FALLBACK})
  set(source_date_from "fixed fallback, no git history")
endif()

# string(TIMESTAMP) reads SOURCE_DATE_EPOCH from the environment.
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(had_epoch FALSE)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(had_epoch TRUE)
endif()
set(ENV{SOURCE_DATE_EPOCH} ${SOURCE_DATE})
string(TIMESTAMP SOURCE_DATE_ISO9660 "%Y%m%d%H%M%S00" UTC)
string(TIMESTAMP source_date_text "%Y-%m-%d %H:%M:%S UTC" UTC)
if(had_epoch)
  set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
else()
  unset(ENV{SOURCE_DATE_EPOCH})
endif()
message(STATUS "Source date: ${source_date_text} (${source_date_from})")
