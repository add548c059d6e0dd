// The roles and names a screen reader gets for the layer's controls, asked
// of the toolkit's accessibility interfaces the way its AT-SPI bridge asks.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <string>
#include <vector>

#include "platform/combo_box.h"
#include "platform/control_names.h"
#include "platform/harness.h"
#include "platform/qt/internal.h"
#include "platform/window.h"

namespace {

// Reads the roles, names, values, states and actions of a dialog's controls through the toolkit's
// accessibility interfaces and compares them with what a reader should get. Each test starts a
// harness, then creates the dialog, and reaches a control by its id: from the window handle to the
// layer's own object for it, and from there to the toolkit widget. State changes run both ways.
// Some tests change a control by window messages and read the result through accessibility;
// another acts through accessibility and checks the commands the dialog recorded, in the order
// they came.
class TNamesDialog : public TDialog {
public:
    TNamesDialog() : TDialog(nullptr, "NamesDlg") {}
    std::vector<std::pair<int, int>> commands;

protected:
    void Command(int id, int code) override { commands.emplace_back(id, code); }
};

// Gives null when the layer has no object for that id, so a test can assert on it before using the
// result.
QAccessibleInterface* Describe(HWND dialog, int id) {
    WindowImpl* control = WindowImpl::Find(GetDlgItem(dialog, id));
    return control ? QAccessible::queryAccessibleInterface(control->widget.data()) : nullptr;
}

// Uses the interface without a null check, so the id must belong to a control of the dialog.
std::string Name(HWND dialog, int id) { return Describe(dialog, id)->text(QAccessible::Name).toStdString(); }

TEST(ScreenReaderNames, EveryControlHasItsRoleAndTheNameItShows) {
    platform::Harness h;
    TNamesDialog dialog;
    ASSERT_TRUE(dialog.Create());
    struct Case { int id; QAccessible::Role role; const char* name; const char* why; };
    const Case cases[] = {
        {10, QAccessible::PushButton, "Go", "the underlined letter's & is not read"},
        {1, QAccessible::PushButton, "OK", "the library's own face on id 1, whatever the template says"},
        {2, QAccessible::PushButton, "Cancel & close", "a text of its own on id 2; && reads as one &"},
        {11, QAccessible::CheckBox, "Mode", "a check box the owner draws"},
        {12, QAccessible::Graphic, "", "a picture the owner paints that Tab never visits"},
        {20, QAccessible::StaticText, "Old password:", "a label"},
        {13, QAccessible::EditableText, "Old password", "an edit field, named by the label before it"},
        {15, QAccessible::List, "", "a tab stop between the stray label and the list: it names the button"},
        {16, QAccessible::StaticText, "A && B", "a text without underlined letters shows its & as they are"},
        {17, QAccessible::StaticText, "00", "a field the program has not named reads its text"},
        {18, QAccessible::Separator, "", "a rule"},
        {19, QAccessible::Grouping, "", "a frame"},
        {23, QAccessible::ComboBox, "Answers", "a drop-down list, named by its label, not by the line it shows"},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* control = Describe(dialog.Handle(), c.id);
        // Stops the test here, because the next lines would go through a null pointer.
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(control->role(), c.role) << c.id << ": " << c.why;
        EXPECT_EQ(control->text(QAccessible::Name).toStdString(), c.name) << c.id << ": " << c.why;
    }
    // Choosing a line in the drop-down list must change its value only; the name still comes from
    // the label.
    SendDlgItemMessage(dialog.Handle(), 23, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Best answer"));
    SendDlgItemMessage(dialog.Handle(), 23, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(Name(dialog.Handle(), 23), "Answers");
    EXPECT_EQ(Describe(dialog.Handle(), 23)->text(QAccessible::Value).toStdString(), "Best answer");
    // The dialog itself has no control id, so its widget is found from its own handle.
    WindowImpl* frame = WindowImpl::Find(dialog.Handle());
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(frame->widget.data());
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name).toStdString(), "Names");
}

TEST(ScreenReaderNames, ProgramNamesReplaceTheTextAndFollowAChangingField) {
    platform::Harness h;
    TNamesDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // The %s stands for the field's current text: "00" reads as "Track 00", and once the text is
    // set to "02" the name becomes "Track 02" without the names being set again.
    const ControlName names[] = {{14, "Halt"}, {17, "Track %s"}, {15, "Artists"}, {99, "nowhere"}};
    SetControlNames(dialog.Handle(), names);
    EXPECT_EQ(Name(dialog.Handle(), 14), "Halt");
    EXPECT_EQ(Name(dialog.Handle(), 15), "Artists") << "the toolkit's own list reads the program's name too";
    EXPECT_EQ(Name(dialog.Handle(), 17), "Track 00");
    SetDlgItemText(dialog.Handle(), 17, "02");
    EXPECT_EQ(Name(dialog.Handle(), 17), "Track 02");
    // Names are for controls only: a dialog's handle and a null handle are both turned down with
    // FALSE.
    EXPECT_FALSE(SetControlName(dialog.Handle(), "a dialog is no control"));
    EXPECT_FALSE(SetControlName(0, "nothing"));
}

TEST(ScreenReaderNames, ReadersPressButtonsAndSeeCheckMarks) {
    platform::Harness h;
    TNamesDialog dialog;
    ASSERT_TRUE(dialog.Create());
    QAccessibleInterface* mode = Describe(dialog.Handle(), 11);
    EXPECT_TRUE(mode->state().checkable);
    EXPECT_FALSE(mode->state().checked);
    // Checked by the program, not by a user, so this adds no entry to the commands compared below.
    // The interface fetched earlier must show the new state.
    CheckDlgButton(dialog.Handle(), 11, BST_CHECKED);
    EXPECT_TRUE(mode->state().checked);

    mode->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    Describe(dialog.Handle(), 10)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Disabled before the press, so the list below must hold only the toggle of 11 and the press
    // of 10, in that order.
    EnableWindow(GetDlgItem(dialog.Handle(), 14), FALSE);
    Describe(dialog.Handle(), 14)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(dialog.commands, (std::vector<std::pair<int, int>>{{11, BN_CLICKED}, {10, BN_CLICKED}}))
        << "a disabled button is not pressed";
    EXPECT_TRUE(Describe(dialog.Handle(), 12)->actionInterface()->actionNames().indexOf(
                    QAccessibleActionInterface::pressAction()) < 0)
        << "a picture is not a button";
}

// A reader reads a list's lines as the list shows them, those added since
// it last looked included.
TEST(ScreenReaderNames, ReadersReadTheLinesOfAList) {
    platform::Harness h;
    TNamesDialog dialog;
    ASSERT_TRUE(dialog.Create());
    HWND list = GetDlgItem(dialog.Handle(), 15);
    auto lines = [&] {
        // Lets pending messages run first, so the reading sees the list after the additions have
        // been handled. The interface is then asked for its children afresh on each call.
        h.Pump();
        QAccessibleInterface* described = Describe(dialog.Handle(), 15);
        std::vector<std::string> read;
        for (int i = 0; i < described->childCount(); ++i)
            read.push_back(described->child(i)->text(QAccessible::Name).toStdString());
        return read;
    };
    // The literal is split after \xC9 because a hex escape takes in every hex digit that follows,
    // and the d of "dith" is one. The ANSI byte C9 must come back as U+00C9 in UTF-8.
    for (const char* line : {"Zed", "\xC9" "dith"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    EXPECT_EQ(lines(), (std::vector<std::string>{"Zed", "\u00C9dith"}));
    // Added after the first reading, so a set of children remembered from then would miss it.
    // "Ann" is expected last: the lines keep the order in which they were added.
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Ann"));
    EXPECT_EQ(lines(), (std::vector<std::string>{"Zed", "\u00C9dith", "Ann"}));
}

}  // namespace
