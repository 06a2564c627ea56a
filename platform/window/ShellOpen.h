// The command line and shell open of the application: CCommandLineInfo, which ParseCommandLine
// fills from the program's arguments, and the shell command ProcessShellCommand carries out.
//
// Flags begin with "-" (a "/" begins an absolute path here): "-dde" asks for FileDDE, "-nologo"
// drops the splash; the first other argument is the file, which turns FileNew into FileOpen.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class CCommandLineInfo {
public:
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };

    virtual ~CCommandLineInfo() = default;
    // One argument: flag is TRUE for a flag (given without its "-"), last for the last argument.
    virtual void ParseParam(const char* param, BOOL flag, BOOL last);

    int m_nShellCommand = FileNew;
    BOOL m_bShowSplash = TRUE;
    CString m_strFileName;
};
