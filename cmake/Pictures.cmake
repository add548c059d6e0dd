# sorvane_add_pictures(<target> <program>)
#   Draws the pictures of <program> (player, saver or manager) with picgen at
#   build time and builds them into <target>: every picture as a resource of
#   kind "bitmap" named by its id or name ("1117", "background", ...), and
#   the program's icon as kind "icon", name "501" (a 32 x 32 PNG).
#
# The names below are the build's list of each program's pictures; picgen
# checks that it draws exactly these, so the two cannot drift apart.
include_guard(GLOBAL)

# Push buttons have a normal, a pressed and a focused face (1000, 3000 and
# 5000 + control id); the owner-drawn check boxes add a checked face (7000 +).
function(_sorvane_faces out_var)
  cmake_parse_arguments(F "" "" "BUTTONS;CHECKBOXES" ${ARGN})
  set(names "")
  foreach(id ${F_BUTTONS})
    foreach(base 1000 3000 5000)
      math(EXPR n "${base} + ${id}")
      list(APPEND names ${n})
    endforeach()
  endforeach()
  foreach(id ${F_CHECKBOXES})
    foreach(base 1000 3000 5000 7000)
      math(EXPR n "${base} + ${id}")
      list(APPEND names ${n})
    endforeach()
  endforeach()
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

function(sorvane_picture_names program out_var)
  if(program STREQUAL "player")
    _sorvane_faces(names
      BUTTONS 114 117 118 119 120 121 126 127 128 129 130 131 132 133 135 136 137
      CHECKBOXES 104 110 111 112 113 115 116 138)
    foreach(n RANGE 9900 9907)
      list(APPEND names ${n})
    endforeach()
    list(APPEND names 1333)
  elseif(program STREQUAL "saver")
    set(names background status _Play _STOP _wait _Open cdback2)
    foreach(n RANGE 9000 9015)
      list(APPEND names ${n})
    endforeach()
    list(APPEND names 903 1104 3104 5104)
  elseif(program STREQUAL "manager")
    _sorvane_faces(names BUTTONS 127 201 202 203)
  else()
    message(FATAL_ERROR "sorvane_picture_names: no pictures for program '${program}'")
  endif()
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

function(sorvane_add_pictures target program)
  sorvane_picture_names(${program} names)
  set(outdir "${CMAKE_CURRENT_BINARY_DIR}/${target}_pictures")
  set(bitmaps "")
  foreach(n ${names})
    list(APPEND bitmaps "${outdir}/bitmaps/${n}.bmp")
  endforeach()
  set(icon "${outdir}/icons/501.png")
  add_custom_command(OUTPUT ${bitmaps} ${icon}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:picgen> ${program} "${outdir}" --expect ${names}
    DEPENDS picgen
    COMMENT "Drawing the ${program}'s pictures for ${target}")
  sorvane_embed_files(${target} KIND bitmap NAME bitmaps FILES ${bitmaps})
  sorvane_embed_files(${target} KIND icon NAME icons FILES ${icon})
endfunction()
