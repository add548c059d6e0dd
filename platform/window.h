// Windows and dialogs. A window object derives from TWindow (a dialog from
// TDialog) and answers messages in WndProc, usually with one switch from
// message numbers to handlers; whatever it does not handle goes to the
// default handling of its base. Everything runs on the program's one thread.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "dialog_template.h"
#include "winapi.h"

struct WindowImpl;

// Attributes shared by every window of one class: the icon resource and the
// background. Programs name their class and describe it by overriding
// ClassName() and GetWindowClass().
struct WindowClass {
    int iconResource = 0;      // 0: none
    COLORREF background = RGB(192, 192, 192);
    bool hideCursor = false;
};

class TWindow {
public:
    explicit TWindow(TWindow* parent = nullptr);
    // An object for one control of the parent dialog's template: once the
    // dialog builds its controls, every message to that control reaches this
    // object's WndProc first, and DefWindowProc gives it the control's own
    // handling (a button still presses and clicks).
    TWindow(TWindow* parent, int controlId);
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    HWND Handle() const { return hwnd_; }
    TWindow* Parent() const { return parent_; }

    // The message map. The base answers with DefWindowProc.
    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // A plain top-level window (no dialog template), hidden until shown.
    bool CreateWindowed(const char* title, DWORD style, int x, int y, int width, int height);

    virtual const char* ClassName() const { return "Window"; }
    virtual void GetWindowClass(WindowClass&) const {}

protected:
    friend struct WindowImpl;
    friend class TDialog;
    void Attach(HWND hwnd) { hwnd_ = hwnd; }

    int ControlId() const { return controlId_; }

private:
    TWindow* parent_;
    HWND hwnd_ = 0;
    int controlId_ = 0;                  // 0: not bound to a control
    std::vector<TWindow*> controlObjects_;  // objects bound to this dialog's controls
};

class TDialog : public TWindow {
public:
    TDialog(TWindow* parent, const char* templateName);
    ~TDialog() override;

    // Builds the window and its controls from the template, sends
    // WM_INITDIALOG (which runs SetupWindow) and shows the dialog when its
    // template says WS_VISIBLE. Returns false when the template is missing
    // or names a control class the layer does not know.
    bool Create();

    // Runs the dialog modally: its owner is disabled until EndDialog.
    int Execute();
    void EndDialog(int result);

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const char* ClassName() const override { return "bordlg"; }

    const std::string& TemplateName() const { return templateName_; }

protected:
    // Runs once the controls exist (from WM_INITDIALOG).
    virtual void SetupWindow() {}
    // WM_COMMAND from a control or an accelerator. The base ends a modal
    // dialog on IDOK and IDCANCEL and ignores everything else.
    virtual void Command(int id, int notifyCode);

private:
    std::string templateName_;
    bool modal_ = false;
    bool ended_ = false;
    int result_ = 0;
};

// The window API: the same calls for every window, by handle.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);  // any thread
BOOL IsWindow(HWND hwnd);
BOOL DestroyWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* buffer, int size);
int GetWindowTextLength(HWND hwnd);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND GetParent(HWND hwnd);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
HWND GetDesktopWindow();

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemText(HWND dialog, int id, const char* text);
UINT GetDlgItemText(HWND dialog, int id, char* buffer, int size);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

int SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL redraw);

// Timers belong to a window; WM_TIMER carries the id in wParam. Returns the
// id, or 0 when the timer could not be set.
UINT SetTimer(HWND hwnd, UINT id, UINT milliseconds);
BOOL KillTimer(HWND hwnd, UINT id);

BOOL GetCursorPos(POINT* point);
int ShowCursor(BOOL show);

// Milliseconds since the program started (the manual clock in tests).
DWORD GetTickCount();

// Screens: a monitor handle stands for one screen of the desktop; 0 is none.
using HMONITOR = uint32_t;
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
struct MONITORINFO {
    RECT rcMonitor;  // the whole screen, in desktop coordinates
    RECT rcWork;     // the part windows may use (without panels and docks)
};
// The screen that shares the most with `rect`; when none does, 0 or the
// primary screen, as the flags ask.
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);

// Windows of other programs on the same X display, known by their X window
// id, such as the window a desktop's screen saver hands its display
// programs. The root window's id, or 0 when the display is not X11.
uint64_t RootForeignWindow();
// Puts the top-level window `hwnd` (created, not yet shown) inside the
// foreign window as a child that covers it, takes no input and no focus,
// and keeps its size as the foreign window's changes (the window then gets
// WM_SIZE). When the foreign window goes away, `hwnd` gets WM_CLOSE. False
// when the id names no window of this display.
BOOL EmbedInForeignWindow(HWND hwnd, uint64_t foreignWindow);
