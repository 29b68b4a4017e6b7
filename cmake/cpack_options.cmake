# Read by cpack for each generator. Each Debian package's description
# carries its own synopsis as its first line, so the shared summary is not
# put in front of it.
if(CPACK_GENERATOR STREQUAL "DEB")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
  # One package for the commands, one for the library; the map editor's
  # page goes in the TGZ.
  set(CPACK_COMPONENTS_ALL Runtime Development)
endif()
# Every time stamp in the packages is the source's date, so that a rebuild
# of the same commit gives the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_ZRDCONV_SOURCE_DATE_EPOCH}")
endif()
