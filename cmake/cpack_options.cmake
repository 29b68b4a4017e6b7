# Read by cpack for each generator. Each Debian package's description
# carries its own synopsis as its first line, so the shared summary is not
# put in front of it.
if(CPACK_GENERATOR STREQUAL "DEB")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
