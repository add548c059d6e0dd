/*
 * Opens the search box with an empty field that has the focus, and on OK alone copies the typed
 * text into the caller's buffer, which has to outlive the box and otherwise stays empty.
 */
#include "manager/find_dialog.h"

#include "manager/control_names.h"
#include "manager/manager_ids.h"

TFindDialog::TFindDialog(TWindow* parent, char* searchText) : TDialog(parent, "FINDBOX"), SearchText(searchText) {
    SearchText[0] = '\0';
}

void TFindDialog::SetupWindow() {
    SetControlNames(Handle(), manager::FindBoxNames());
    SetDlgItemText(Handle(), manager::IdSearchText, SearchText);
    SetFocus(GetDlgItem(Handle(), manager::IdSearchText));
}

void TFindDialog::Command(int id, int notifyCode) {
    // The buffer holds 39 characters and the zero; a longer text is cut.
    if (id == IDOK) GetDlgItemText(Handle(), manager::IdSearchText, SearchText, BufferSize);
    TDialog::Command(id, notifyCode);
}
