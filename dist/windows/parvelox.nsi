; The installer of Parvelox for 64-bit Windows, made by scripts/package-windows with
;   makensis -DVERSION=0.15 -DSTAGE=<staged files> -DOUTFILE=<setup.exe> parvelox.nsi
; It installs for the current user (no administrator needed), where the settings file beside the
; program and the example's package folder can be written.
Target amd64-unicode
Unicode true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh

!define PRODUCT "Parvelox"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Parvelox"
!define PACKAGE_CLASS "Parvelox.Package"
!define PROJECT_CLASS "Parvelox.Project"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Parvelox"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel user
ShowInstDetails show

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1041 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1041 "FileDescription" "${PRODUCT} ${VERSION} セットアップ"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "MIT License"

!define MUI_ICON "${STAGE}\parvelox.ico"
!define MUI_UNICON "${STAGE}\parvelox.ico"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "サンプルを開く"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenExample
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

Section "Parvelox"
  SetOutPath "$INSTDIR"
  File "${STAGE}\parvelox.exe"
  File "${STAGE}\parvelox-pack.exe"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
  SetOutPath "$INSTDIR\licenses"
  File "${STAGE}\licenses\*.txt"
  SetOutPath "$INSTDIR\example"
  File /r "${STAGE}\example\*.*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Parvelox"
  CreateShortcut "$SMPROGRAMS\Parvelox\Parvelox.lnk" "$INSTDIR\parvelox.exe"
  CreateShortcut "$SMPROGRAMS\Parvelox\サンプル (Star Hunter).lnk" "$INSTDIR\parvelox.exe" \
    '"$INSTDIR\example\star-hunter.pvx"'
  CreateShortcut "$SMPROGRAMS\Parvelox\Parvelox のアンインストール.lnk" "$INSTDIR\uninstall.exe"

  ; A package file opens in the window on a double click; a project file offers the window only
  ; under "プログラムから開く", since other tools own it.
  WriteRegStr HKCU "Software\Classes\.pvx" "" "${PACKAGE_CLASS}"
  WriteRegStr HKCU "Software\Classes\${PACKAGE_CLASS}" "" "Parvelox パッケージファイル"
  WriteRegStr HKCU "Software\Classes\${PACKAGE_CLASS}\DefaultIcon" "" "$INSTDIR\parvelox.exe,0"
  WriteRegStr HKCU "Software\Classes\${PACKAGE_CLASS}\shell\open\command" "" \
    '"$INSTDIR\parvelox.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\${PROJECT_CLASS}" "" "P/ECE プロジェクトファイル"
  WriteRegStr HKCU "Software\Classes\${PROJECT_CLASS}\shell\open\command" "" \
    '"$INSTDIR\parvelox.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\.php\OpenWithProgids" "${PROJECT_CLASS}" ""
  WriteRegStr HKCU "Software\Classes\Applications\parvelox.exe" "FriendlyAppName" "Parvelox"
  WriteRegStr HKCU "Software\Classes\Applications\parvelox.exe\SupportedTypes" ".pvx" ""
  WriteRegStr HKCU "Software\Classes\Applications\parvelox.exe\SupportedTypes" ".php" ""
  WriteRegStr HKCU "Software\Classes\Applications\parvelox.exe\shell\open\command" "" \
    '"$INSTDIR\parvelox.exe" "%1"'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\parvelox.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Function OpenExample
  Exec '"$INSTDIR\parvelox.exe" "$INSTDIR\example\star-hunter.pvx"'
FunctionEnd

; Everything the installer and the programs put there goes: the files, the settings file and the
; example's package folder, the Start-menu folder, the file types, and the tool's entries in the
; registry file that related tools share (the file itself only when nothing else is left in it).
Section "Uninstall"
  Delete "$INSTDIR\parvelox.exe"
  Delete "$INSTDIR\parvelox-pack.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\parvelox.ini"
  Delete "$INSTDIR\uninstall.exe"
  RMDir /r "$INSTDIR\licenses"
  RMDir /r "$INSTDIR\example"
  RMDir "$INSTDIR"
  ; The per-user programs folder goes too when the installation made it and nothing else is in it.
  RMDir "$LOCALAPPDATA\Programs"
  RMDir /r "$SMPROGRAMS\Parvelox"

  ReadRegStr $0 HKCU "Software\Classes\.pvx" ""
  StrCmp $0 "${PACKAGE_CLASS}" 0 +2
    DeleteRegKey HKCU "Software\Classes\.pvx"
  DeleteRegKey HKCU "Software\Classes\${PACKAGE_CLASS}"
  DeleteRegKey HKCU "Software\Classes\${PROJECT_CLASS}"
  DeleteRegValue HKCU "Software\Classes\.php\OpenWithProgids" "${PROJECT_CLASS}"
  DeleteRegKey /ifempty HKCU "Software\Classes\.php\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "Software\Classes\.php"
  DeleteRegKey HKCU "Software\Classes\Applications\parvelox.exe"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  DeleteINIStr "$WINDIR\DAZADAVO.INI" "Ver" "${PRODUCT}"
  DeleteINIStr "$WINDIR\DAZADAVO.INI" "Path" "${PRODUCT}"
  Call un.RemoveRegistryFileWhenEmpty
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

; The registry file is empty when no line in it has a "=": only section headers are left.
Function un.RemoveRegistryFileWhenEmpty
  IfFileExists "$WINDIR\DAZADAVO.INI" 0 done
  FileOpen $0 "$WINDIR\DAZADAVO.INI" r
  IfErrors done
  StrCpy $2 "empty"
  loop:
    FileRead $0 $1
    IfErrors close
    Push $1
    Push "="
    Call un.StrContains
    Pop $3
    StrCmp $3 "" loop
    StrCpy $2 "used"
  close:
  FileClose $0
  StrCmp $2 "empty" 0 done
    Delete "$WINDIR\DAZADAVO.INI"
  done:
FunctionEnd

; Pushes "" when the second pushed text is not in the first, else the text itself.
Function un.StrContains
  Exch $R1 ; needle
  Exch
  Exch $R0 ; haystack
  Push $R2
  Push $R3
  Push $R4
  StrLen $R3 $R1
  StrCpy $R4 0
  search:
    StrCpy $R2 $R0 $R3 $R4
    StrCmp $R2 "" notfound
    StrCmp $R2 $R1 found
    IntOp $R4 $R4 + 1
    Goto search
  found:
    StrCpy $R0 $R1
    Goto end
  notfound:
    StrCpy $R0 ""
  end:
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Exch $R0
FunctionEnd
