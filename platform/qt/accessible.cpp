// Descriptions of the layer's windows and controls for screen readers. The
// toolkit describes its own edit fields, lists and scroll bars; buttons,
// check boxes, static texts and frames are painted by the layer, and
// without these descriptions a reader sees them as nameless "filler".
#include "platform/qt/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "platform/qt/controls.h"

namespace platform::detail {
namespace {

// A control whose name the layer works out from its text and the program's
// name for it, as it is when a reader asks.
class ControlAccessible : public QAccessibleWidget {
public:
    ControlAccessible(QWidget* widget, QAccessible::Role role, HWND hwnd)
        : QAccessibleWidget(widget, role), hwnd_(hwnd) {}

    QString text(QAccessible::Text kind) const override {
        const WindowImpl* self = WindowImpl::Find(hwnd_);
        if (!self) return QString();
        if (kind == QAccessible::Name) return AccessibleName(*self, *widget());
        if (kind == QAccessible::Accelerator) {
            char32_t letter = MnemonicOf(self->text);
            return letter ? QStringLiteral("Alt+") + QString::fromUcs4(&letter, 1) : QString();
        }
        return QAccessibleWidget::text(kind);
    }

protected:
    HWND hwnd_;
};

class ButtonAccessible : public ControlAccessible {
public:
    explicit ButtonAccessible(ButtonWidget* button)
        : ControlAccessible(button, RoleOf(*button), button->Handle()), button_(button) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (button_->IsCheckBox()) {
            s.checkable = true;
            s.checked = button_->IsChecked();
        }
        s.pressed = button_->IsPressed();
        return s;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (role() == QAccessible::Graphic) return names;
        names.prepend(button_->IsCheckBox() ? toggleAction() : pressAction());
        return names;
    }

    // A reader's "press" is a click: the program hears it as from the mouse.
    void doAction(const QString& name) override {
        if ((name == pressAction() || name == toggleAction()) && role() != QAccessible::Graphic) {
            if (button_->isEnabled()) SendMessage(hwnd_, BM_CLICK, 0, 0);
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    static QAccessible::Role RoleOf(const ButtonWidget& button) {
        if (button.IsCheckBox()) return QAccessible::CheckBox;
        return button.IsPictureOnly() ? QAccessible::Graphic : QAccessible::PushButton;
    }
    ButtonWidget* button_;
};

// The toolkit's own description of a combo box on Linux names it by its
// chosen line; a reader should hear the label before it, then the line.
class ComboAccessible : public ControlAccessible {
public:
    explicit ComboAccessible(ComboWidget* combo) : ControlAccessible(combo, QAccessible::ComboBox, combo->Handle()), combo_(combo) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return combo_->currentText();
        return ControlAccessible::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo_->view()->isVisible();
        return s;
    }

    QStringList actionNames() const override { return QStringList{showMenuAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& name) override {
        if (name == showMenuAction() || name == pressAction()) {
            if (combo_->isEnabled()) combo_->showPopup();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    ComboWidget* combo_;
};

QAccessibleInterface* Describe(const QString& className, QObject* object) {
    if (auto* combo = dynamic_cast<ComboWidget*>(object)) return new ComboAccessible(combo);
    // The layer's widgets declare no class of their own to the toolkit:
    // they all arrive here as plain widgets.
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (auto* button = dynamic_cast<ButtonWidget*>(widget)) return new ButtonAccessible(button);
    if (auto* text = dynamic_cast<StaticWidget*>(widget))
        return new ControlAccessible(text, text->IsIcon() ? QAccessible::Graphic : QAccessible::StaticText,
                                     text->Handle());
    if (auto* shade = dynamic_cast<ShadeWidget*>(widget))
        return new ControlAccessible(shade, shade->IsRule() ? QAccessible::Separator : QAccessible::Grouping,
                                     shade->Handle());
    // Every other plain window is one of the layer's top-level windows.
    if (widget->isWindow()) return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

}  // namespace

void InstallAccessibility() {
    // The toolkit clears its list when its application object goes, and a
    // later application starts without ours; adding it again is harmless.
    QAccessible::installFactory(Describe);
}

QString WithoutMnemonic(const QString& text) {
    QString read;
    read.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        read += text[i];
    }
    return read;
}

QString AccessibleName(const WindowImpl& control, const QWidget& widget) {
    QString given = widget.accessibleName();
    if (!given.isEmpty()) return given.replace(QLatin1String("%s"), ToQt(control.text));
    if (auto* button = dynamic_cast<const ButtonWidget*>(&widget)) return WithoutMnemonic(button->FaceText()).trimmed();
    if (auto* text = dynamic_cast<const StaticWidget*>(&widget)) {
        if (text->IsIcon()) return QString();
        return (control.style & SS_NOPREFIX) ? ToQt(control.text) : WithoutMnemonic(ToQt(control.text));
    }
    return WithoutMnemonic(ToQt(control.text));
}

void TellNameChanged(QWidget* widget) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void TellCheckChanged(QWidget* widget) {
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace platform::detail
