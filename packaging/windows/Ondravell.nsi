; The Windows installer: Ondravell-<version>-win64-setup.exe, made by makensis from the
; built Windows tree (cmake/OndravellWindowsInstaller.cmake hands in every path).
;
;   the VST3 bundle          Common Files\VST3\Ondravell.vst3
;   the CLAP plug-in         Common Files\CLAP\Ondravell.clap
;   the VST 2.4 DLL          the folder HKLM\Software\VST\VSTPluginsPath names, else one the
;                            user picks (Program Files\VSTPlugins by default), with the .fxp
;                            programs and the .fxb bank beside it in "Ondravell Presets"
;   the VST3 presets         ProgramData\VST3 Presets\Halvenbrook\Ondravell
;   the application, the     Program Files\Halvenbrook\Ondravell, with a Start-menu entry
;   renderer, the licence
;
; The uninstaller, registered in Windows' list of programs, removes every file, folder and
; registry entry the installer made; the VST 2.4 folder it used is kept in the registry
; for it. /S installs and uninstalls silently.

; A 64-bit installer: the plug-ins are 64-bit, and a 64-bit Windows (or Wine prefix)
; need not run 32-bit programs at all.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"

!define COMPANY "Halvenbrook"
!define PRODUCT "Ondravell"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${COMPANY} ${PRODUCT}"
!define PRODUCT_KEY "Software\${COMPANY}\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTPUT}"
InstallDir "$PROGRAMFILES64\${COMPANY}\${PRODUCT}"
BrandingText "${COMPANY} ${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${COMPANY}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "GPL-3.0-or-later"

Var Vst2Folder

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_DIRECTORYPAGE_VARIABLE $Vst2Folder
!define MUI_DIRECTORYPAGE_TEXT_TOP "The VST 2.4 plug-in goes into the folder your hosts scan for VST 2.4 plug-ins."
!define MUI_PAGE_HEADER_TEXT "VST 2.4 plug-in folder"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}

    SetRegView 64
    SetShellVarContext all

    ; Hosts read this value for their VST 2.4 folder; an earlier install's choice comes next.
    ReadRegStr $Vst2Folder HKLM "Software\VST" "VSTPluginsPath"
    ${If} $Vst2Folder == ""
        ReadRegStr $Vst2Folder HKLM "${PRODUCT_KEY}" "Vst2Folder"
    ${EndIf}
    ${If} $Vst2Folder == ""
        StrCpy $Vst2Folder "$PROGRAMFILES64\VSTPlugins"
    ${EndIf}
FunctionEnd

Section "Install"
    SetRegView 64
    SetShellVarContext all

    ; A newer version replaces an older one: its files are removed first, so that
    ; nothing of the old one stays behind.
    RMDir /r "$COMMONFILES64\VST3\${PRODUCT}.vst3"
    RMDir /r "$APPDATA\VST3 Presets\${COMPANY}\${PRODUCT}"

    SetOutPath "$COMMONFILES64\VST3"
    File /r "${VST3_BUNDLE}"

    SetOutPath "$COMMONFILES64\CLAP"
    File "${CLAP_PLUGIN}"

    SetOutPath "$Vst2Folder"
    File "${VST2_DLL}"
    SetOutPath "$Vst2Folder\${PRODUCT} Presets"
    File "${PRESETS_DIR}\vst\*.fxp"
    File "${PRESETS_DIR}\vst\*.fxb"

    SetOutPath "$APPDATA\VST3 Presets\${COMPANY}\${PRODUCT}"
    File "${PRESETS_DIR}\vst3\*.vstpreset"

    SetOutPath "$INSTDIR"
    File "${STANDALONE}"
    File "${RENDERER}"
    File "/oname=LICENSE.txt" "${LICENCE}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PRODUCT}.exe"

    WriteRegStr HKLM "${PRODUCT_KEY}" "Vst2Folder" "$Vst2Folder"
    WriteRegStr HKLM "${PRODUCT_KEY}" "Version" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PRODUCT}.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
    ReadRegStr $Vst2Folder HKLM "${PRODUCT_KEY}" "Vst2Folder"
FunctionEnd

Section "Uninstall"
    SetRegView 64
    SetShellVarContext all

    RMDir /r "$COMMONFILES64\VST3\${PRODUCT}.vst3"
    RMDir "$COMMONFILES64\VST3"

    Delete "$COMMONFILES64\CLAP\${PRODUCT}.clap"
    RMDir "$COMMONFILES64\CLAP"

    RMDir /r "$APPDATA\VST3 Presets\${COMPANY}\${PRODUCT}"
    RMDir "$APPDATA\VST3 Presets\${COMPANY}"
    RMDir "$APPDATA\VST3 Presets"

    ${If} $Vst2Folder != ""
        Delete "$Vst2Folder\${PRODUCT}.dll"
        RMDir /r "$Vst2Folder\${PRODUCT} Presets"
        RMDir "$Vst2Folder"
    ${EndIf}

    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$INSTDIR\${PRODUCT}.exe"
    Delete "$INSTDIR\ondravell-render.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\${COMPANY}"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "${PRODUCT_KEY}"
    DeleteRegKey /ifempty HKLM "Software\${COMPANY}"
SectionEnd
