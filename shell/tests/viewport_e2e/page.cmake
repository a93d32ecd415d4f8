# Makes the viewport run's page: the page build with one test script loaded
# before the page's own.  cmake -DDIST=… -DOUT=… -DINJECT=… -P page.cmake
file(REMOVE_RECURSE ${OUT})
file(COPY ${DIST}/ DESTINATION ${OUT})
file(COPY ${INJECT} DESTINATION ${OUT})
get_filename_component(name ${INJECT} NAME)
file(READ ${OUT}/index.html html)
string(FIND "${html}" "<head>" at)
if(at LESS 0)
  message(FATAL_ERROR "${DIST}/index.html has no <head>")
endif()
string(REPLACE "<head>" "<head>\n    <script src=\"/${name}\"></script>" html "${html}")
file(WRITE ${OUT}/index.html "${html}")
