// Inside the window layer: how handles map to toolkit widgets and program
// objects. Nothing outside platform/ includes this.
#pragma once
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog_template.h"
#include "platform/gdi.h"
#include "platform/services.h"
#include "platform/window.h"

namespace platform::detail {

// Texts are Windows ANSI (code page 1252) on the programs' side.
QString ToQt(const char* text);
QString ToQt(const std::string& text);
// A character the code page cannot hold becomes "?": only for texts the
// layer cannot refuse (edit fields never take such characters).
std::string FromQt(const QString& text);
// Whether every character has a byte in the code page.
bool FitsAnsi(const QString& text);

QColor ToColor(COLORREF color);
COLORREF FromColor(const QColor& color);

// The built-in behaviour of a control class, living in its widget.
class ControlWidget {
public:
    virtual ~ControlWidget() = default;
    // Answers a message addressed to the control; false leaves it to the
    // generic handling (text, font, enable).
    virtual bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
    virtual void TextChanged() {}
    // Whether the control hears WM_SETTEXT even with the text it holds (an
    // edit field reports it and clears its modify flag); the others are
    // left alone, so that a program that sets its texts on every tick of a
    // timer repaints only those that changed.
    virtual bool HearsSameText() const { return false; }
    virtual void FontChanged() {}
};

}  // namespace platform::detail

struct WindowImpl {
    HWND hwnd = 0;
    TWindow* object = nullptr;  // the program's object, when there is one
    HWND parent = 0;            // parent of a control, owner of a top-level window
    bool isControl = false;
    int id = -1;
    std::string className;
    DWORD style = 0;
    std::string text;
    QPointer<QWidget> widget;
    platform::detail::ControlWidget* control = nullptr;  // the same widget seen as a control
    std::vector<HWND> children;                           // controls, in template order
    QImage surface;             // what device contexts drew on the window
    bool surfaceUsed = false;
    COLORREF background = 0xC0C0C0;
    uint32_t font = 0;          // HFONT set with WM_SETFONT
    bool destroying = false;
    bool disabled = false;
    bool followsOwner = false;  // placed relative to its owner (PlaceFromTemplate)
    bool embedded = false;      // lives inside a foreign window (EmbedInForeignWindow)
    QPoint ownerOffset;

    static WindowImpl* Find(HWND hwnd);
    static WindowImpl& Register(TWindow* object, HWND parent, bool isControl);
    static void Unregister(HWND hwnd);
    static void SetHandle(TWindow* object, HWND hwnd) { object->Attach(hwnd); }

    // Makes the surface match the widget's size, keeping what was drawn.
    QImage& Surface();
};

namespace platform::detail {

// Handling that every window gets when its own WndProc passes a message on.
LRESULT DefaultProc(WindowImpl& window, UINT message, WPARAM wParam, LPARAM lParam);

// Builds one control from its template line; nullptr for an unknown class.
QWidget* CreateControl(WindowImpl& control, QWidget* parent, const ControlTemplate& spec);

// The frame of a top-level window or dialog.
QWidget* CreateFrame(WindowImpl& window, const std::string& caption, DWORD style, int width, int height);

// Underlined letters: the upper-cased letter after "&" in a control's text
// (0 when none), and the keyboard interface that answers them, installed
// once a dialog's controls exist.
char32_t MnemonicOf(const std::string& text);
void InstallDialogKeyboard(WindowImpl& dialog);

// Pop-ups with an owner are placed from their template relative to the
// owner's client area: at creation, and again each time they are shown
// after being hidden, keeping the offset the user last gave them. A
// position the program sets itself is a screen position and stays.
void PlaceFromTemplate(WindowImpl& window, QPoint at);
void FollowOwner(WindowImpl& window);
void RememberOwnerOffset(WindowImpl& window);

// The font a control draws with: WM_SETFONT's, else the dialog font.
QFont ControlFont(const WindowImpl& window);
QFont FontOf(uint32_t hfont, const QFont& fallback);
QFont DialogFont();

// The message queue.
void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool DispatchOne();    // one posted message; false when none was waiting
bool QuitRequested();
int ExitCode();
void ResetQuit();

int CursorCount();
void ForgetTimers(HWND hwnd);
// Empties the queue and forgets every timer: a fresh start for whoever
// installs new services.
void ResetQueueAndTimers();

// The desktop's own services, in place unless a harness replaced them.
platform::Clock& SystemClock();
platform::DesktopDialogs& ToolkitDialogs();

// Resources.
QImage LoadResourceImage(const char* kind, const std::string& name);

}  // namespace platform::detail

namespace platform::detail {
// A device context on a window's surface for use inside its own painting:
// releasing it does not ask for another repaint.
HDC PaintDC(HWND hwnd);
// Colours a window's owner chose for a control through WM_CTLCOLOR: the
// brush's colour and the context's text colour. False when the owner left
// the default.
bool AskControlColors(HWND control, WORD kind, QColor& background, QColor& text);
// Tells a control's parent what happened to it: WM_COMMAND with the
// control's id and the notification code. Nothing when the control is gone.
void SendCommand(HWND control, WORD code);
// The push button Enter presses in a dialog (DM_SETDEFID, DM_GETDEFID).
void SetDefaultButton(HWND dialog, int id);
int GetDefaultButton(HWND dialog);
// The drawn picture of a bitmap handle (null for others).
const QImage* BitmapImage(HGDIOBJ bitmap);
}  // namespace platform::detail
