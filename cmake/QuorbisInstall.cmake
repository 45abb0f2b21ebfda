# What `cmake --install` lays out: the programs in bin, their data in
# share/quorbis (where the programs look relative to their own folder), and the
# files a Linux desktop needs to list the program and open catalogues with it.
include(GNUInstallDirs)

set(QRB_APP_ID org.talvern.Quorbis)
set(QRB_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
# The programs find their data at ../share/quorbis from their own folder.
set(QRB_INSTALL_DATA_DIR share/quorbis)

install(TARGETS qrb RUNTIME DESTINATION bin)

# Man pages go in compressed, as Debian's tools expect; -n keeps the output
# the same from build to build.
find_program(QRB_GZIP gzip REQUIRED)
set(qrb_man_pages "")
foreach(page qrb quorbis)
  set(output ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${QRB_GZIP} -9nc ${QRB_PACKAGING_DIR}/${page}.1 > ${output}
    DEPENDS ${QRB_PACKAGING_DIR}/${page}.1
    COMMENT "Man page ${page}.1.gz")
  list(APPEND qrb_man_pages ${output})
endforeach()
add_custom_target(quorbis_man_pages ALL DEPENDS ${qrb_man_pages})
install(FILES ${PROJECT_SOURCE_DIR}/data/QuorbisEng.lng ${PROJECT_SOURCE_DIR}/data/QuorbisRus.lng
  DESTINATION ${QRB_INSTALL_DATA_DIR})
install(FILES ${PROJECT_BINARY_DIR}/man/qrb.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${QRB_PACKAGING_DIR}/qrb.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME qrb)
install(FILES ${QRB_PACKAGING_DIR}/${QRB_APP_ID}.mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${QRB_APP_ID}.xml)

if(NOT QRB_CORE_ONLY)
  install(TARGETS quorbis RUNTIME DESTINATION bin)
  install(FILES ${PROJECT_BINARY_DIR}/man/quorbis.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/data/QuorbisEng.qch ${PROJECT_BINARY_DIR}/data/QuorbisRus.qch
    DESTINATION ${QRB_INSTALL_DATA_DIR})
  install(FILES ${QRB_PACKAGING_DIR}/${QRB_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${QRB_PACKAGING_DIR}/${QRB_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The PNGs are rendered from the SVG (packaging/icons/render.sh) and kept in git
  # so that the build needs no SVG renderer.
  set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${QRB_PACKAGING_DIR}/icons/quorbis.svg
    DESTINATION ${icons}/scalable/apps RENAME ${QRB_APP_ID}.svg)
  install(FILES ${QRB_PACKAGING_DIR}/icons/quorbis.svg
    DESTINATION ${icons}/scalable/mimetypes RENAME application-x-quorbis-catalogue.svg)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${QRB_PACKAGING_DIR}/icons/quorbis-${size}.png
      DESTINATION ${icons}/${size}x${size}/apps RENAME ${QRB_APP_ID}.png)
  endforeach()
endif()
