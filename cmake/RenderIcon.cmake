# Renders one SVG to a PNG with rsvg-convert (cmake -P, from cmake/Resources.cmake); a failure
# names the SVG, so the build says which icon is broken.
#   -DRSVG=<rsvg-convert> -DSVG=<file.svg> -DPNG=<file.png> -DHOW=<size arguments>
execute_process(COMMAND "${RSVG}" ${HOW} --format png --output "${PNG}" "${SVG}"
                RESULT_VARIABLE result ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  file(REMOVE "${PNG}")
  message(FATAL_ERROR "Icon ${SVG} does not render: ${error}")
endif()
