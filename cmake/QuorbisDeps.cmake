# Every third-party library the project uses, found once.
# Only what some target links is required; each later window adds its own.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Test Multimedia)
if(NOT QRB_CORE_ONLY)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets PrintSupport)
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(OPENMPT REQUIRED IMPORTED_TARGET libopenmpt)
pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
pkg_check_modules(BLKID REQUIRED IMPORTED_TARGET blkid)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
find_package(GTest REQUIRED)

find_library(FBCLIENT_LIBRARY fbclient REQUIRED)
find_path(FBCLIENT_INCLUDE ibase.h REQUIRED)
add_library(Firebird::fbclient UNKNOWN IMPORTED)
set_target_properties(Firebird::fbclient PROPERTIES
  IMPORTED_LOCATION ${FBCLIENT_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${FBCLIENT_INCLUDE})

find_library(GSM_LIBRARY gsm REQUIRED)
find_path(GSM_INCLUDE gsm.h PATH_SUFFIXES gsm REQUIRED)
add_library(GSM::gsm UNKNOWN IMPORTED)
set_target_properties(GSM::gsm PROPERTIES
  IMPORTED_LOCATION ${GSM_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${GSM_INCLUDE})
