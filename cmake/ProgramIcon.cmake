# The program's icon, rendered at build time from the one drawing that the Linux package
# installs (packaging/linux/tx8conv.svg), for the windows and executables that need pixels.
#
# tx8conv_render_icon(<variable> <folder> <size>...): renders the drawing into
# <folder>/tx8conv-<size>.png for each size (needs rsvg-convert, Debian's librsvg2-bin) and
# sets <variable> to the list of PNG files, each the output of a build rule.
set(TX8CONV_ICON_DRAWING ${CMAKE_CURRENT_LIST_DIR}/../packaging/linux/tx8conv.svg)

function(tx8conv_render_icon variable folder)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  set(files)
  foreach(size IN LISTS ARGN)
    set(png ${folder}/tx8conv-${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png}
        ${TX8CONV_ICON_DRAWING}
      DEPENDS ${TX8CONV_ICON_DRAWING} VERBATIM)
    list(APPEND files ${png})
  endforeach()
  set(${variable} ${files} PARENT_SCOPE)
endfunction()
