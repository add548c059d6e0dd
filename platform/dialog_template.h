// Dialog templates: a dialog's layout kept as data. One statement a line,
// '#' starts a comment; positions and sizes in dialog units:
//
//   DIALOG MainDlg 27 28 248 177
//   CLASS "bordlg_example"
//   CAPTION "Example"
//   STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU
//   CONTROL 117 "BorBtn" "&OK" 9 10 32 20 WS_TABSTOP
//
// A style is names and numbers joined by '|'. Texts take the escapes \r \n
// \t \" and \\.
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "types.h"

namespace platform {

// One dialog unit is two pixels each way at scale 1.
constexpr int DialogUnitsToPixels(int units) { return units * 2; }

struct ControlTemplate {
    int id = -1;
    std::string className;
    std::string text;
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplate {
    std::string name;
    std::string className = "bordlg";
    std::string caption;
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::vector<ControlTemplate> controls;
};

struct TemplateResult {
    bool ok = false;
    DialogTemplate dialog;
    std::string error;  // "line N: what is wrong" when not ok
};

TemplateResult ParseDialogTemplate(std::string_view text);

// The control classes the window layer can build.
bool IsKnownControlClass(std::string_view className);

// The template built into the program under that name (ignoring case).
TemplateResult LoadDialogTemplate(std::string_view name);

}  // namespace platform
