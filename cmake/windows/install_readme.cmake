# Installs the ZIP's README.txt, without its paragraph on the map editor
# when the page is not there to ship: the README names only what the ZIP
# holds. Set by the install rule before this runs: zrdconv_readme (the
# text), zrdconv_page (the page) and zrdconv_readme_copy (a scratch file).
file(READ "${zrdconv_readme}" text)
if(NOT EXISTS "${zrdconv_page}")
  string(REGEX REPLACE "No terminal at hand\\?[^\n]*\n([^\n]+\n)*\n" "" text "${text}")
endif()
file(WRITE "${zrdconv_readme_copy}" "${text}")
file(INSTALL DESTINATION "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}" TYPE FILE FILES "${zrdconv_readme_copy}")
