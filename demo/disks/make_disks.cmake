# Writes the demo distribution: two disks whose install scripts put the demo drive's
# pictures into C:\PICTURE, where Show Picture looks, and the rest (sequences, title
# pictures, read-me, help file, whichever the drive has) into C:\VORLINDE, which they
# leave as the current directory.
#
#   cmake -DDRIVE=<demo drive> -DOUT=<folder for DISK1 and DISK2> -P make_disks.cmake
#
# The installer reads each source from the root of the disk in the drive (the name after the
# last backslash of a FILE line), so every disk holds its files side by side. Disk 1 takes
# the PICTURE tree, disk 2 the rest; a name already on a disk goes to the other one.

if(NOT DRIVE OR NOT OUT)
  message(FATAL_ERROR "make_disks.cmake needs -DDRIVE=... and -DOUT=...")
endif()
if(NOT IS_DIRECTORY "${DRIVE}")
  message(FATAL_ERROR "no demo drive at ${DRIVE}")
endif()

set(CRLF "\r\n")
file(REMOVE_RECURSE "${OUT}/DISK1" "${OUT}/DISK2")
file(MAKE_DIRECTORY "${OUT}/DISK1" "${OUT}/DISK2")

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${DRIVE}" "${DRIVE}/*")
file(GLOB_RECURSE dirs LIST_DIRECTORIES true RELATIVE "${DRIVE}" "${DRIVE}/*")
list(SORT files)
list(SORT dirs)

# The tag and the name below it of a path on the drive: PICTURE/X.IFF is X.IFF of PICS
# (C:\PICTURE), everything else lies below MAIN (C:\VORLINDE).
macro(place_of path)
  string(REGEX MATCH "^PICTURE/(.*)$" below_picture "${path}")
  if(below_picture)
    set(tag PICS)
    set(rest "${CMAKE_MATCH_1}")
  else()
    set(tag MAIN)
    set(rest "${path}")
  endif()
  string(REPLACE "/" "\\" rest "${rest}")
endmacro()

# Subdirectories, parents first (sorting puts "A" before "A/B").
set(subdirectory_lines "")
foreach(d IN LISTS dirs)
  if(IS_DIRECTORY "${DRIVE}/${d}" AND NOT d STREQUAL "PICTURE")
    place_of("${d}")
    string(APPEND subdirectory_lines "SUBDIRECTORY ${tag} ${rest}${CRLF}")
  endif()
endforeach()


set(names1 "")
set(names2 "")
set(files1 "")
set(files2 "")
foreach(f IN LISTS files)
  get_filename_component(name "${f}" NAME)
  string(TOUPPER "${name}" key)
  string(REGEX MATCH "^PICTURE/" on_picture "${f}")
  if(on_picture)
    set(order 1 2)
  else()
    set(order 2 1)
  endif()
  set(placed "")
  foreach(disk IN LISTS order)
    list(FIND names${disk} "${key}" taken)
    if(taken EQUAL -1)
      set(placed ${disk})
      break()
    endif()
  endforeach()
  if(NOT placed)
    message(WARNING "demo disks: ${f} is left out: both disks hold a file named ${name}")
    continue()
  endif()
  list(APPEND names${placed} "${key}")
  file(COPY_FILE "${DRIVE}/${f}" "${OUT}/DISK${placed}/${name}")
  place_of("${f}")
  string(APPEND files${placed} "FILE ${tag} ${rest}${CRLF}")
endforeach()

# What disk 2 brings, named in its message from what the drive holds.
set(brought "")
if(EXISTS "${DRIVE}/SEQUENCE")
  file(GLOB sequence_files "${DRIVE}/SEQUENCE/*.SEQ")
  if(sequence_files)
    list(APPEND brought "the sequences")
  endif()
endif()
if(EXISTS "${DRIVE}/IMAGES")
  list(APPEND brought "the title pictures")
endif()
if(EXISTS "${DRIVE}/VRLNDPC.HLP")
  list(APPEND brought "the help file")
endif()
if(EXISTS "${DRIVE}/README.TXT")
  list(APPEND brought "the read-me")
endif()
list(LENGTH brought count)
if(count GREATER 1)
  list(POP_BACK brought last)
  list(JOIN brought ", " brought)
  set(brought "${brought} and ${last}")
endif()

file(WRITE "${OUT}/DISK1/install.001"
  "# Vorlinde-PC demo installation, disk 1 of 2${CRLF}"
  "TITLE Vorlinde-PC${CRLF}"
  "MESSAGE Vorlinde-PC, the IFF picture viewer: demo installation.${CRLF}"
  "MESSAGE The pictures go into C:\\PICTURE, the rest into C:\\VORLINDE.${CRLF}"
  "PAUSE${CRLF}"
  "${CRLF}"
  "DIRECTORY MAIN C:\\VORLINDE${CRLF}"
  "DIRECTORY PICS C:\\PICTURE${CRLF}"
  "${subdirectory_lines}"
  "MESSAGE Copying the pictures...${CRLF}"
  "${files1}"
  "MESSAGE Please have disk 2 ready.${CRLF}"
  "DISK 2${CRLF}")
file(WRITE "${OUT}/DISK2/install.002"
  "# Vorlinde-PC demo installation, disk 2 of 2${CRLF}"
  "MESSAGE Copying ${brought}...${CRLF}"
  "${files2}"
  "CHDIR MAIN${CRLF}"
  "MESSAGE Installation complete. C:\\VORLINDE is now the current directory.${CRLF}"
  "PAUSE${CRLF}")
