; The Kestavo installer: per user, without administrator rights (school
; machines rarely grant them), into the user's own programs folder, with a
; Start-menu shortcut and an entry in the list of installed apps. /S installs
; and uninstalls silently.
;
; makensis -DVERSION=1.0 -DSTAGE=<folder of the files> -DICON=<kestavo.ico>
;          -DOUTFILE=<kestavo-1.0-setup.exe> installer.nsi
Unicode true
; The 64-bit stub: the x86 one does nothing under a 64-bit-only wine.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"

!define PRODUCT "Kestavo"
!define PUBLISHER "Morvessa"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The window's class: while one exists, Kestavo runs.
!define WINDOW_CLASS "Kestavo"
!define CLASSES "Software\Classes"
!define PROGID "Kestavo.ClassList"
!define APPLICATION_KEY "${CLASSES}\Applications\kestavo.exe"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 Morvessa, MIT License"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\kestavo.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Refuses while Kestavo runs: its files are in use and would stay half
; replaced or half removed. Silent runs end with status 2.
!macro RefuseWhileRunning un
Function ${un}RefuseWhileRunning
  FindWindow $0 "${WINDOW_CLASS}"
  ${If} $0 != 0
    IfSilent +2
      MessageBox MB_OK|MB_ICONEXCLAMATION "Kestavo is running. Close it, then try again."
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd
!macroend
!insertmacro RefuseWhileRunning ""
!insertmacro RefuseWhileRunning "un."

; The user's PATH (HKCU\Environment) without the program's folder, in $R0,
; its other entries as they were, empty ones too; $R1 is 1 where the folder
; was there. $R2 is 1 where the value, with the folder added, fits in what
; NSIS holds (${NSIS_MAX_STRLEN} characters): a PATH cut there is never
; written back.
!macro PathWithoutFolder un
Function ${un}PathWithoutFolder
  StrCpy $R0 ""
  StrCpy $R1 0
  StrCpy $R2 1
  ClearErrors
  ReadRegStr $0 HKCU "Environment" "Path"
  StrLen $1 $0
  ; With the folder and a separator added, still within the limit.
  StrLen $6 "$INSTDIR"
  IntOp $6 $6 + $1
  IntOp $6 $6 + 2
  ${If} $6 >= ${NSIS_MAX_STRLEN}
    StrCpy $R2 0
    Return
  ${EndIf}
  StrCpy $2 ""  ; the entry being read
  StrCpy $3 0   ; where in the value
  StrCpy $4 1   ; the next entry is the first kept
  ${Do}
    StrCpy $5 $0 1 $3
    ${If} $5 == ";"
    ${OrIf} $3 >= $1
      ; StrCmp, under ==, ignores case, as Windows does in names.
      ${If} $2 == "$INSTDIR"
      ${OrIf} $2 == "$INSTDIR\"
        StrCpy $R1 1
      ${Else}
        ${If} $4 == 1
          StrCpy $R0 $2
        ${Else}
          StrCpy $R0 "$R0;$2"
        ${EndIf}
        StrCpy $4 0
      ${EndIf}
      StrCpy $2 ""
      ${IfThen} $3 >= $1 ${|} ${ExitDo} ${|}
    ${Else}
      StrCpy $2 "$2$5"
    ${EndIf}
    IntOp $3 $3 + 1
  ${Loop}
FunctionEnd
!macroend
!insertmacro PathWithoutFolder ""
!insertmacro PathWithoutFolder "un."

; Programs started after it see the new PATH; those running are told.
!macro PathChanged
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

; Explorer reads the file types' handlers again.
!macro AssociationsChanged
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

; Class lists open with Kestavo from "Open with", for this user: the
; program and a type of its own, offered for each suffix beside the
; program the user opens it with, whose place Kestavo never takes.
!macro OfferFor suffix
  WriteRegStr HKCU "${CLASSES}\${suffix}\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKCU "${APPLICATION_KEY}\SupportedTypes" "${suffix}" ""
!macroend

; Only Kestavo's own: the suffix's key and what other programs put there stay.
!macro NoLongerOfferFor suffix
  DeleteRegValue HKCU "${CLASSES}\${suffix}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifnosubkeys /ifnovalues HKCU "${CLASSES}\${suffix}\OpenWithProgids"
  DeleteRegKey /ifnosubkeys /ifnovalues HKCU "${CLASSES}\${suffix}"
!macroend

Function .onInit
  SetShellVarContext current
  Call RefuseWhileRunning
FunctionEnd

Section "Kestavo"
  SetOutPath "$INSTDIR"
  File "${STAGE}\kestavo.exe"
  !ifdef WITH_GRADE
    File "${STAGE}\kestavo-grade.exe"
  !endif
  File "${STAGE}\LICENSE.txt"
  File "${STAGE}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\kestavo.exe" "" "$INSTDIR\kestavo.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kestavo.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "https://www.morvessa.example"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  WriteRegStr HKCU "${APPLICATION_KEY}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKCU "${APPLICATION_KEY}\DefaultIcon" "" "$INSTDIR\kestavo.exe,0"
  WriteRegStr HKCU "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\kestavo.exe" "%1"'
  WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "Class list"
  WriteRegStr HKCU "${CLASSES}\${PROGID}" "FriendlyTypeName" "Class list"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\kestavo.exe,0"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\kestavo.exe" "%1"'
  !insertmacro OfferFor ".csv"
  !insertmacro OfferFor ".xlsx"
  !insertmacro OfferFor ".ods"
  !insertmacro AssociationsChanged

  ; kestavo-grade by its name in a command prompt: the folder at the end of
  ; the user's own PATH, once.
  Call PathWithoutFolder
  ${If} $R2 == 0
    DetailPrint "The user's PATH is too long to change: kestavo-grade is not on it."
  ${ElseIf} $R1 == 0
    StrCpy $0 $R0 1 -1
    ${If} $R0 == ""
      WriteRegExpandStr HKCU "Environment" "Path" "$INSTDIR"
    ${ElseIf} $0 == ";"
      WriteRegExpandStr HKCU "Environment" "Path" "$R0$INSTDIR"
    ${Else}
      WriteRegExpandStr HKCU "Environment" "Path" "$R0;$INSTDIR"
    ${EndIf}
    !insertmacro PathChanged
  ${EndIf}
SectionEnd

Function un.onInit
  SetShellVarContext current
  Call un.RefuseWhileRunning
FunctionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\kestavo.exe"
  Delete "$INSTDIR\kestavo-grade.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  !insertmacro NoLongerOfferFor ".csv"
  !insertmacro NoLongerOfferFor ".xlsx"
  !insertmacro NoLongerOfferFor ".ods"
  DeleteRegKey HKCU "${APPLICATION_KEY}"
  DeleteRegKey HKCU "${CLASSES}\${PROGID}"
  !insertmacro AssociationsChanged

  ; The user's PATH as it was: the folder's entry gone, the value too where
  ; nothing else is left in it.
  Call un.PathWithoutFolder
  ${If} $R2 == 1
  ${AndIf} $R1 == 1
    ${If} $R0 == ""
      DeleteRegValue HKCU "Environment" "Path"
    ${Else}
      WriteRegExpandStr HKCU "Environment" "Path" "$R0"
    ${EndIf}
    !insertmacro PathChanged
  ${EndIf}
SectionEnd
