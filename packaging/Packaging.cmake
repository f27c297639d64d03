# What `cmake --install` puts on a Linux system and how CPack packs it as a
# .deb: the program with its menu entry and icons, pxtool, the README and
# the licences. Qt comes from the distribution (a package dependency).
include(GNUInstallDirs)

if(TARGET etikettenimport)
  install(TARGETS etikettenimport RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The menu entry's program: finds the label application in the user's Wine
# prefixes and starts the importer beside it there.
if(TARGET etikettenimport-start)
  install(TARGETS etikettenimport-start RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET pxtool)
  install(TARGETS pxtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(NOT WIN32)
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/linux/etikettenimport.desktop"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 16 32 48)
    install(FILES "${PROJECT_SOURCE_DIR}/app/resources/MainIcon${size}.png"
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME etikettenimport.png)
  endforeach()
endif()
install(FILES README.md LICENSE THIRD-PARTY-NOTICES
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/etikettenimport)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME etikettenimport)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Etikettenformat-Import <etikettenimport@localhost>")
set(CPACK_PACKAGE_VENDOR "Etikettenformat-Import")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Übernimmt benutzerdefinierte Etikettentypen von Pelora 6.0 in Pelora 6.5")
set(CPACK_PACKAGE_DESCRIPTION
    "Ein Programm mit einem Fenster, das die benutzerdefinierten Etikettentypen aus der\
 Paradox-Tabelle userlabels.db von Pelora 6.0 in die Tabelle userlabels2.db von Pelora 6.5\
 übernimmt. Dazu pxtool, ein Werkzeug zum Ansehen, Prüfen und Schreiben von Paradox-Tabellen.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The shared-library dependencies (Qt, libstdc++) are read from the binaries;
# the font the window is laid out for is named by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_STRIP_FILES ON)
include(CPack)

include(packaging/windows/WindowsInstaller.cmake)
