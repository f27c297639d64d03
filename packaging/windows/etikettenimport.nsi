; The Windows installer of the importer: puts etikettenimport.exe into the
; label application's program folder, because the program opens
; "userlabels.db" in its working folder, and a Start-menu shortcut that starts
; it there. That folder is the label application's own: the uninstaller
; removes exactly what the installer put there and nothing else.
;
;   makensis -INPUTCHARSET UTF8 -DPROGRAM=<etikettenimport.exe> -DVERSION=<x.y>
;            -DICON=<MainIcon.ico> -DOUTFILE=<setup.exe> etikettenimport.nsi
;
; Silent: "setup.exe /S [/D=C:\folder]"; the uninstaller takes /S as well.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!ifndef PROGRAM | VERSION | ICON | OUTFILE
  !error "PROGRAM, VERSION, ICON and OUTFILE must be given with -D"
!endif

!define PRODUCT "Etikettenformat-Import"
!define TITLE "Etikettenformat-Import Pelora 6.5"
!define EXE "etikettenimport.exe"
; Not "uninstall.exe": the label application may keep one of that name here.
!define UNINSTALLER "etikettenimport-deinstallieren.exe"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Etikettenimport"

Name "${TITLE}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tandrel-Software\Pelora"
; A second installation goes where the first one went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1031 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1031 "FileDescription" "Installation von ${TITLE}"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "MIT-Lizenz"

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "Dieses Programm übernimmt die selbst definierten Etikettentypen von \
Pelora 6.0 in die Etikettentypen-Datenbank von Pelora 6.5.$\r$\n$\r$\nEs wird in den \
Programmordner von Pelora installiert, in dem die Datei $\"userlabels.db$\" liegt, und über \
den Eintrag $\"${PRODUCT}$\" im Startmenü gestartet.$\r$\n$\r$\nKlicken Sie auf Weiter, um \
fortzufahren."
!insertmacro MUI_PAGE_WELCOME
!define MUI_DIRECTORYPAGE_TEXT_TOP "Wählen Sie den Programmordner von Pelora: den Ordner, in dem \
die Etikettentypen von Pelora 6.0 liegen (die Dateien $\"userlabels.db$\", $\"userlabels.px$\" \
und $\"userlabels.val$\"). Das Programm sucht sie in dem Ordner, in dem es gestartet wird; die \
Verknüpfung im Startmenü startet es dort."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Programmordner von Pelora"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "${PRODUCT} wird aus dem folgenden Ordner entfernt. \
Entfernt werden nur das Programm, dieses Deinstallationsprogramm und der Eintrag im Startmenü; \
die Tabellen und alle anderen Dateien von Pelora bleiben, wo sie sind."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "German"

Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "${PRODUCT}"
  ; Only a folder made here may be removed again, and only when empty.
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    StrCpy $0 1
  ${Else}
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "FolderCreated"
  ${EndIf}

  ; The shortcut takes the current output folder as its working folder.
  SetOutPath "$INSTDIR"
  File "/oname=${EXE}" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0 \
    SW_SHOWNORMAL "" "Übernimmt die selbst definierten Etikettentypen von Pelora 6.0 in Pelora 6.5"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "FolderCreated" $0
SectionEnd

Section "Uninstall"
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "FolderCreated"
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\${UNINSTALLER}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${If} $0 == 1
    RMDir "$INSTDIR"
  ${EndIf}
SectionEnd
