# kolmira_include_root(<name> <path>...)
#
# Makes the INTERFACE target <name>_headers: an include root in the build
# tree that holds links to <path>... (files or directories under src/) at the
# same relative paths, and nothing else. Includes keep their spelling
# ("kcl/TForm.h", "system/System.h"), but a target sees only the headers of
# the roots it links, so an upward include fails to compile. A directory is
# linked whole, so a file added to it needs no edit here; a root listing
# files (the system interface, whose directory also holds the backends) is
# rebuilt on every configure, which a CONFIGURE_DEPENDS glob of the caller
# triggers.
function(kolmira_include_root name)
  set(root "${PROJECT_BINARY_DIR}/include/${name}")
  set(parents "")
  foreach(path IN LISTS ARGN)
    get_filename_component(parent "${root}/${path}" DIRECTORY)
    list(APPEND parents "${parent}")
  endforeach()
  list(REMOVE_DUPLICATES parents)
  # A directory an earlier configure linked whole, where the root now lists
  # the files in it, loses its link first: the links below would otherwise
  # be made through it, over the very files they name.
  foreach(path IN LISTS ARGN)
    set(at "${root}")
    string(REPLACE "/" ";" folders "${path}")
    list(POP_BACK folders)
    foreach(folder IN LISTS folders)
      string(APPEND at "/${folder}")
      if(IS_SYMLINK "${at}")
        file(REMOVE "${at}")
      endif()
    endforeach()
  endforeach()
  # Drop the links of an earlier configure (a header since deleted). Only the
  # links are removed, never what they point to.
  foreach(parent IN LISTS parents)
    file(GLOB old "${parent}/*")
    foreach(entry IN LISTS old)
      if(IS_SYMLINK "${entry}")
        file(REMOVE "${entry}")
      endif()
    endforeach()
    file(MAKE_DIRECTORY "${parent}")
  endforeach()
  foreach(path IN LISTS ARGN)
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${path}" "${root}/${path}" SYMBOLIC)
  endforeach()
  add_library(${name}_headers INTERFACE)
  target_include_directories(${name}_headers INTERFACE "${root}")
endfunction()
