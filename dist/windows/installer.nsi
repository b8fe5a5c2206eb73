; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer, made by tools/windows-build.sh with Debian's NSIS.
; For the player alone: no administrator, the program in
; %LOCALAPPDATA%\Programs\Sirvetu, a Start-menu folder, and an uninstaller in
; Apps & features that takes the program away and leaves the saved games in
; %APPDATA%\sirvetu. /S installs and uninstalls silently.
;
; makensis -DVERSION=A.B.C -DVERSION4=A.B.C.0 -DSTAGE=DIR -DFILES=files.nsh
;          -DICON=sirvetu.ico -DSIZE_KB=N -DOUTFILE=setup.exe installer.nsi
; FILES defines the macros InstallFiles and RemoveFiles over the staged folder.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel user

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Sirvetu"

Name "Sirvetu"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Sirvetu"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Sirvetu ${VERSION}"

!include "MUI2.nsh"
!include "${FILES}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\sirvetu.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\$(readme)"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "$(savesStay)"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the one for a Windows in neither language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Estonian"

LangString readme ${LANG_ENGLISH} "README.txt"
LangString readme ${LANG_ESTONIAN} "LIESMIT.txt"
LangString savesStay ${LANG_ENGLISH} "Sirvetu will be removed from $INSTDIR. The saved games, the autosave and the settings stay in $APPDATA\sirvetu; delete that folder yourself to lose them."
LangString savesStay ${LANG_ESTONIAN} "Sirvetu eemaldatakse kaustast $INSTDIR. Salvestatud mängud, automaatne salvestus ja seaded jäävad kausta $APPDATA\sirvetu; kustuta see kaust ise, kui neid enam ei taha."

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Sirvetu"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Sirvetu ${VERSION} installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "Sirvetu developers"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "© 2026 Sirvetu developers. GNU General Public License, version 3 or later"

Section
    SetShellVarContext current
    !insertmacro InstallFiles
    WriteUninstaller "$INSTDIR\uninstall.exe"

    SetOutPath "$INSTDIR"
    CreateDirectory "$SMPROGRAMS\Sirvetu"
    CreateShortcut "$SMPROGRAMS\Sirvetu\Sirvetu.lnk" "$INSTDIR\sirvetu.exe" "" "$INSTDIR\sirvetu.exe" 0
    CreateShortcut "$SMPROGRAMS\Sirvetu\Sirvetu (English).lnk" "$INSTDIR\sirvetu.exe" "--lang en" \
        "$INSTDIR\sirvetu.exe" 0
    CreateShortcut "$SMPROGRAMS\Sirvetu\Mängija juhend.lnk" "$INSTDIR\doc\juhend.html"
    CreateShortcut "$SMPROGRAMS\Sirvetu\Player's guide.lnk" "$INSTDIR\doc\guide.html"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Sirvetu"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\sirvetu.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Sirvetu developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

; Only the files it installed, and folders left empty: a folder the player
; chose may hold more.
Section "Uninstall"
    SetShellVarContext current
    !insertmacro RemoveFiles
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"

    Delete "$SMPROGRAMS\Sirvetu\Sirvetu.lnk"
    Delete "$SMPROGRAMS\Sirvetu\Sirvetu (English).lnk"
    Delete "$SMPROGRAMS\Sirvetu\Mängija juhend.lnk"
    Delete "$SMPROGRAMS\Sirvetu\Player's guide.lnk"
    RMDir "$SMPROGRAMS\Sirvetu"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DetailPrint "$(savesStay)"
SectionEnd
