# The Windows installer, built on Linux with Debian's nsis from the program
# of this build: `cmake --build --preset windows --target windows_installer`
# writes build/windows/etikettenimport-installation.exe. Not part
# of the default build, so that the cross build needs no makensis; the
# Windows window tests (scripts/test-windows-window.sh) build it.
find_program(MAKENSIS_PROGRAM makensis)
if(WIN32 AND TARGET etikettenimport AND MAKENSIS_PROGRAM)
  set(installer_script "${CMAKE_CURRENT_LIST_DIR}/etikettenimport.nsi")
  set(installer_icon "${PROJECT_SOURCE_DIR}/app/resources/MainIcon.ico")
  set(installed_program "${PROJECT_BINARY_DIR}/installer/etikettenimport.exe")
  set(installer "${PROJECT_BINARY_DIR}/etikettenimport-installation.exe")
  # The installer carries the program without its debugging information.
  add_custom_command(OUTPUT "${installed_program}"
    COMMAND "${CMAKE_STRIP}" -o "${installed_program}" "$<TARGET_FILE:etikettenimport>"
    DEPENDS etikettenimport
    VERBATIM)
  add_custom_command(OUTPUT "${installer}"
    COMMAND "${MAKENSIS_PROGRAM}" -V2 -INPUTCHARSET UTF8 -WX
            "-DPROGRAM=${installed_program}" "-DVERSION=${PROJECT_VERSION}"
            "-DICON=${installer_icon}" "-DOUTFILE=${installer}" "${installer_script}"
    DEPENDS "${installed_program}" "${installer_script}" "${installer_icon}"
    VERBATIM)
  add_custom_target(windows_installer DEPENDS "${installer}")
endif()
