# EITOOL_COMMIT: the commit the programs are built from, for `eitool --version`
# and the Windows programs' file properties. A source archive made by
# `git archive` carries it in commit.txt (export-subst, .gitattributes); a
# clone asks git, and configures again when its commit changes.
set(EITOOL_COMMIT "unknown")
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/commit.txt eitool_archived_commit LIMIT_COUNT 1)
if(eitool_archived_commit MATCHES "^[0-9a-f]+$")
  set(EITOOL_COMMIT ${eitool_archived_commit})
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    # Only this project's own repository: not one the source folder lies in.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel HEAD --git-path logs/HEAD
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE eitool_git_lines ERROR_QUIET
                    RESULT_VARIABLE eitool_git_status OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(eitool_git_status EQUAL 0)
      string(REPLACE "\n" ";" eitool_git_lines "${eitool_git_lines}")
      list(GET eitool_git_lines 0 eitool_git_top)
      list(GET eitool_git_lines 1 eitool_git_head)
      list(GET eitool_git_lines 2 eitool_git_reflog)
      file(REAL_PATH ${eitool_git_top} eitool_git_top)
      file(REAL_PATH ${PROJECT_SOURCE_DIR} eitool_source_dir)
      if(eitool_git_top STREQUAL eitool_source_dir)
        set(EITOOL_COMMIT ${eitool_git_head})
        # A commit or a checkout writes a line here.
        file(REAL_PATH ${eitool_git_reflog} eitool_git_reflog BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
        if(EXISTS ${eitool_git_reflog})
          set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${eitool_git_reflog})
        endif()
      endif()
    endif()
  endif()
endif()
message(STATUS "eitool ${PROJECT_VERSION}, commit ${EITOOL_COMMIT}")

# Gives a Windows program a version resource: the version and the commit in
# its file properties.
function(eitool_version_resource target description)
  set(EITOOL_RC_NAME ${target})
  set(EITOOL_RC_DESCRIPTION ${description})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
