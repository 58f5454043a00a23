; The Windows installer, lumissa-setup.exe, built by makensis (make windows-installer) with
; VERSION, SCR32, SCR64 and OUTFILE defined on its command line. It puts the saver that
; matches the system into the system folder (the 64-bit one into the real System32 of 64-bit
; Windows, not into SysWOW64), makes it the user's screen saver, and lists its uninstaller
; under Add/Remove Programs. /S installs and uninstalls silently.
Unicode true
!include LogicLib.nsh
!include x64.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumissa"
!define DESKTOP_KEY "Control Panel\Desktop"

Name "Lumissa"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails nevershow
ShowUninstDetails nevershow
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var Saver ; the saver's path, in the real system folder

; The views of the file system and the registry that a 64-bit program has, on 64-bit Windows;
; the folder of the uninstaller there.
!macro UseNativeViews
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
    SetRegView 64
  ${EndIf}
  StrCpy $Saver "$WINDIR\System32\lumissa.scr"
!macroend

Function .onInit
  !insertmacro UseNativeViews
  ${If} ${RunningX64}
    StrCpy $INSTDIR "$PROGRAMFILES64\Lumissa"
  ${Else}
    StrCpy $INSTDIR "$PROGRAMFILES\Lumissa"
  ${EndIf}
FunctionEnd

Section "Lumissa"
  SetOutPath "$WINDIR\System32"
  ${If} ${RunningX64}
    File "/oname=lumissa.scr" "${SCR64}"
  ${Else}
    File "/oname=lumissa.scr" "${SCR32}"
  ${EndIf}
  ; The user's screen saver; how long the system waits before starting it stays as it was.
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$Saver"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Lumissa"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Lumissa authors"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$Saver"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  !insertmacro UseNativeViews
FunctionEnd

; Removes what the installer added. A user whose screen saver is Lumissa is left with none.
Section "Uninstall"
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 == $Saver
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${EndIf}
  Delete "$Saver"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The uninstaller runs from a copy of itself, started by the one in $INSTDIR, which may not
  ; have ended yet: its file is deleted as soon as it can be, within five seconds.
  ${For} $1 1 50
    ClearErrors
    Delete "$INSTDIR\uninstall.exe"
    ${IfNot} ${Errors}
      ${ExitFor}
    ${EndIf}
    Sleep 100
  ${Next}
  RMDir "$INSTDIR"
SectionEnd
