// The message box, help and the save-file dialog.
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>
#include <cstring>
#include <filesystem>

#include "platform/filedlg.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/qt/internal.h"
#include "platform/services.h"

using namespace platform::detail;

namespace {
// Climbs from the handle's widget to its top-level window, so a control's handle serves as owner
// too. An unknown handle, or one without a widget, gives null and the dialog opens without a
// parent.
QWidget* OwnerWidget(HWND owner) {
    WindowImpl* window = WindowImpl::Find(owner);
    return window && window->widget ? window->widget->window() : nullptr;
}
}  // namespace

namespace {

int ToolkitMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    // Line ends of the old platform ("\r\n", a lone "\r") become plain breaks.
    QString body = ToQt(text.c_str()).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(OwnerWidget(owner));
    box.setWindowTitle(ToQt(caption.c_str()));
    box.setText(body);
    // The icon is a number in the second hex digit, not a set of flags, so the digit is compared
    // whole. MB_ICONEXCLAMATION (0x30) shares bits with both MB_ICONSTOP (0x10) and
    // MB_ICONQUESTION (0x20), and testing single bits would confuse them.
    switch (type & 0xF0) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    // The lowest hex digit picks the buttons in the same way; a value other than these two gets a
    // lone OK, answered with IDOK below.
    if ((type & 0xF) == MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    } else if ((type & 0xF) == MB_OKCANCEL) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // Blocks until the user answers. Escape on a Yes/No box counts as No, so dismissing the
    // question in MayReplace keeps the existing file.
    switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return IDOK;
    }
}

bool ToolkitHelp(const std::string& helpFile, UINT command, DWORD data) {
    if (command == HELP_QUIT) return true;  // nothing stays open on our side
    std::filesystem::path guide(helpFile);
    // "guide.HLP" becomes "guide.html"; a name with another extension is looked up as it stands.
    if (guide.extension() == ".HLP" || guide.extension() == ".hlp") guide.replace_extension(".html");
    std::filesystem::path path = platform::ResolveShippedFile(guide.string());
    if (!std::filesystem::exists(path)) return false;
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(path.string()));
    // Data 12 opens the page at "#context-12"; other commands open it at the top. The fragment is
    // set apart from the path, so a "#" in a folder name stays part of the path.
    if (command == HELP_CONTEXT) url.setFragment(QStringLiteral("context-%1").arg(data));
    return QDesktopServices::openUrl(url);
}

// "List files (*.lst)\0*.lst\0\0" becomes "List files (*.lst)".
QString FilterText(const char* filter) {
    QStringList parts;
    // Each pass consumes a description and its pattern, so "A (*.a)\0*.a\0B (*.b)\0*.b\0\0" gives
    // "A (*.a);;B (*.b)". The patterns are dropped because the toolkit reads them from the
    // parentheses in the description. The list must end with an empty string; a null filter gives
    // an empty text.
    while (filter && *filter) {
        const char* description = filter;
        filter += std::strlen(filter) + 1;
        if (!*filter) break;
        parts << ToQt(description);
        filter += std::strlen(filter) + 1;
    }
    return parts.join(QLatin1String(";;"));
}

std::string ToolkitAskSavePath(const OPENFILENAME& ofn, const std::string& refused) {
    // Overwriting is asked afterwards, about the name with its extension,
    // which is the file that will be written.
    const char* proposed = refused.empty() ? ofn.lpstrFile : refused.c_str();
    // The path is the file system's name of the file, not a text: it goes
    // both ways in the file system's own encoding.
    QString result = QFileDialog::getSaveFileName(OwnerWidget(ofn.hwndOwner), ToQt(ofn.lpstrTitle), QFile::decodeName(proposed),
                                                  FilterText(ofn.lpstrFilter), nullptr, QFileDialog::DontConfirmOverwrite);
    // A cancelled dialog gives an empty string, which GetSaveFileName takes as the end of its
    // loop.
    return QFile::encodeName(result).toStdString();
}

// The modal loop: the toolkit's events until the dialog ends.
void ToolkitRunModal(HWND dialog, const std::function<bool()>& ended) {
    // The conditions are tested again after each batch of events, and the wait between batches
    // sleeps. Besides ended(), a destroyed dialog window or a requested quit must stop the loop,
    // or the caller would stay stuck in it.
    QEventLoop loop;
    while (!ended() && IsWindow(dialog) && !QuitRequested()) loop.processEvents(QEventLoop::WaitForMoreEvents);
}

// Joins the functions above to the DesktopDialogs interface. The calls at the end of the file go
// through CurrentDialogs() instead of naming this class, so their argument checks and the
// overwrite question apply whichever implementation answers.
class Toolkit final : public platform::DesktopDialogs {
public:
    int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override {
        return ToolkitMessageBox(owner, text, caption, type);
    }
    bool Help(const std::string& file, UINT command, DWORD data) override { return ToolkitHelp(file, command, data); }
    std::string AskSavePath(const OPENFILENAME& ofn, const std::string& refused) override {
        return ToolkitAskSavePath(ofn, refused);
    }
    void RunModal(HWND dialog, const std::function<bool()>& ended) override { ToolkitRunModal(dialog, ended); }
};

// A folder of that name is no file to replace: writing to it fails and is
// told by whoever writes.
bool MayReplace(const OPENFILENAME& ofn, const std::filesystem::path& path) {
    std::error_code error;
    // With the error code passed, a failed lookup reports false instead of throwing, and the name
    // then counts as free.
    if (!(ofn.Flags & OFN_OVERWRITEPROMPT) || !std::filesystem::exists(path, error)) return true;
    if (std::filesystem::is_directory(path, error)) return true;
    std::string question = path.string() + " already exists.\nDo you want to replace it?";
    const char* caption = ofn.lpstrTitle ? ofn.lpstrTitle : "Save As";
    return MessageBox(ofn.hwndOwner, question.c_str(), caption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

}  // namespace

platform::DesktopDialogs& platform::detail::ToolkitDialogs() {
    // Built on the first call and shared by all later ones, so the returned reference stays good
    // until the program exits.
    static Toolkit toolkit;
    return toolkit;
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    return platform::CurrentDialogs().MessageBox(owner, text ? text : "", caption ? caption : "", type);
}

BOOL WinHelp(HWND, const char* helpFile, UINT command, DWORD data) {
    // Tested before the call because a std::string cannot be built from a null pointer; this also
    // makes HELP_QUIT without a file name return FALSE.
    if (!helpFile) return FALSE;
    return platform::CurrentDialogs().Help(helpFile, command, data) ? TRUE : FALSE;
}

// Asks until the user picks a name that may be written or cancels. The caller's buffer supplies
// the first proposal, so it must hold a terminated string on entry, and it is changed only when
// TRUE is returned.
BOOL GetSaveFileName(OPENFILENAME* ofn) {
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
    std::string refused;
    for (;;) {
        std::string chosen = platform::CurrentDialogs().AskSavePath(*ofn, refused);
        if (chosen.empty()) return FALSE;
        std::filesystem::path path(chosen);
        // With "lst" as default, "list" becomes "list.lst" while "list.txt" stays. This must come
        // before MayReplace, so that the question concerns the file actually written.
        if (!path.has_extension() && ofn->lpstrDefExt && *ofn->lpstrDefExt) path += std::string(".") + ofn->lpstrDefExt;
        if ((ofn->Flags & OFN_PATHMUSTEXIST) && path.has_parent_path() && !std::filesystem::is_directory(path.parent_path()))
            return FALSE;
        std::string result = path.string();
        // The terminator counts too: a buffer of 260 takes at most 259 bytes of path. A longer
        // path fails instead of being cut.
        if (result.size() + 1 > ofn->nMaxFile) return FALSE;
        if (!MayReplace(*ofn, path)) {
            // The next round proposes the refused name, extension included, instead of the
            // caller's original one.
            refused = result;
            continue;
        }
        std::memcpy(ofn->lpstrFile, result.c_str(), result.size() + 1);
        return TRUE;
    }
}
