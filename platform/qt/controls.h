// The control widgets of the window layer.
#pragma once
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/internal.h"

namespace platform::detail {

// The button library's greys.
inline const QColor kFace(192, 192, 192);
inline const QColor kLight(255, 255, 255);
inline const QColor kShadow(128, 128, 128);
inline const QColor kDark(0, 0, 0);

// One ring of a bevel, a pixel wide: its top and left edges in one colour,
// its bottom and right edges in the other. Light above dark looks raised,
// dark above light sunken.
struct BevelRing {
    QColor topLeft;
    QColor bottomRight;
};

// The one bevel of buttons, frames and rules: rings drawn from the edge of
// `area` inwards. An area one or two pixels thin is a rule instead, a line
// of the first ring's top-left colour and, below or beside it, one of its
// bottom-right colour.
void DrawBevel(QPainter& p, QRect area, std::span<const BevelRing> rings);

class ButtonWidget : public QWidget, public ControlWidget {
public:
    ButtonWidget(WindowImpl& window, QWidget* parent);
    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void TextChanged() override;

    HWND Handle() const { return hwnd_; }
    bool IsCheckBox() const { return checkBox_; }
    bool IsChecked() const { return checked_; }
    bool IsPressed() const { return pressed_; }
    // A picture that does nothing when pressed: it shows, it is not used.
    bool IsPictureOnly() const { return pictureOnly_; }
    // The text its face shows, with the "&" of its underlined letter.
    QString FaceText() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void hideEvent(QHideEvent*) override;
    void changeEvent(QEvent*) override;

private:
    WindowImpl* Self() const;
    void LoseCapture();
    void SetPressed(bool pressed);
    void Clicked();
    void PaintCheckBox(QPainter& p, const WindowImpl& self);
    void PaintOwnerDrawn(WindowImpl& self);
    static LPARAM Point(QMouseEvent* e);

    HWND hwnd_;
    QImage faces_[3];  // normal, pressed, focused
    bool ownerDrawn_ = false;
    bool checkBox_ = false;
    bool autoCheck_ = false;
    bool picture_ = false;
    bool pictureOnly_ = false;
    bool checked_ = false;
    bool pressed_ = false;
    bool tracking_ = false;
    bool keyHeld_ = false;  // the space bar is down on the button
};

class StaticWidget : public QWidget, public ControlWidget {
public:
    StaticWidget(WindowImpl& window, QWidget* parent);
    bool Message(UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
    void TextChanged() override;
    void FontChanged() override { update(); }

    HWND Handle() const { return hwnd_; }
    bool IsIcon() const { return icon_style_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    HWND hwnd_;
    bool icon_style_;
    QImage icon_;
};

class ShadeWidget : public QWidget, public ControlWidget {
public:
    ShadeWidget(WindowImpl& window, QWidget* parent);
    bool Message(UINT, WPARAM, LPARAM, LRESULT&) override { return false; }

    HWND Handle() const { return hwnd_; }
    bool IsRule() const { return width() <= 2 || height() <= 2; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    HWND hwnd_;
    DWORD style_;
};

class EditWidget : public QLineEdit, public ControlWidget {
public:
    EditWidget(WindowImpl& window, QWidget* parent);
    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void TextChanged() override;
    bool HearsSameText() const override { return true; }
    void FontChanged() override;

private:
    HWND hwnd_;
    bool modified_ = false;
    bool settingText_ = false;
};

class ComboWidget : public QComboBox, public ControlWidget {
public:
    ComboWidget(WindowImpl& window, QWidget* parent);
    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void FontChanged() override;

    HWND Handle() const { return hwnd_; }

private:
    bool Answer(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    const std::string& Line(int row) const;
    void ShowChosenAsText();
    void FitClosedHeight();
    HWND hwnd_;
    std::vector<std::string> lines_;  // in the code page, as the owner gave them
};

class ScrollWidget : public QScrollBar, public ControlWidget {
public:
    ScrollWidget(WindowImpl& window, QWidget* parent);
    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void Action(int action);
    HWND hwnd_;
    int position_ = 0;
};

}  // namespace platform::detail
