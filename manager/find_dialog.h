// TFindDialog: the search box. It hands back what the user typed, at most
// the first 39 characters.
#pragma once
#include "platform/window.h"

class TFindDialog : public TDialog {
public:
    static constexpr int BufferSize = 40;

    // searchText (BufferSize bytes) starts empty and receives the text on OK.
    TFindDialog(TWindow* parent, char* searchText);

protected:
    void SetupWindow() override;
    void Command(int id, int notifyCode) override;

private:
    char* SearchText;
};
