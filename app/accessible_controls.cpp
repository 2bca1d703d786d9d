#include "app/accessible_controls.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QValidator>

namespace {

// A line edit as the toolkit reports it, with one attribute run over its whole text.
class AccessibleLineEdit : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit AccessibleLineEdit(QLineEdit *edit)
        : QAccessibleWidget(edit, QAccessible::EditableText)
    {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    QLineEdit *edit() const { return static_cast<QLineEdit *>(object()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        QString text;
        if (t == QAccessible::Value) {
            if (shows_text())
                text = edit()->text();
            else if (edit()->echoMode() != QLineEdit::NoEcho)
                text = QString(edit()->text().size(), password_character());
        }
        if (text.isEmpty())
            text = QAccessibleWidget::text(t);
        if (text.isEmpty() && t == QAccessible::Description)
            text = edit()->placeholderText();
        return text;
    }

    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        take_text(text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.selectableText = true;
        if (edit()->isReadOnly())
            s.readOnly = true;
        if (edit()->echoMode() != QLineEdit::Normal)
            s.passwordEdit = true;
        return s;
    }

    // Text: nothing of a field that does not show its text.
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index != 0)
            return;
        *start = edit()->selectionStart();
        *end = *start + int(edit()->selectedText().size());
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            edit()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int start, int end) const override
    {
        if (start > end || !shows_text())
            return {};
        return edit()->text().mid(start, end - start);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                             int *end) const override
    {
        if (!shows_text()) {
            *start = *end = -1;
            return {};
        }
        return QAccessibleTextInterface::textBeforeOffset(at(offset), boundary, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                            int *end) const override
    {
        if (!shows_text()) {
            *start = *end = -1;
            return {};
        }
        return QAccessibleTextInterface::textAfterOffset(at(offset), boundary, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                         int *end) const override
    {
        if (!shows_text()) {
            *start = *end = -1;
            return {};
        }
        return QAccessibleTextInterface::textAtOffset(at(offset), boundary, start, end);
    }
    int characterCount() const override { return int(edit()->text().size()); }
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int end) override
    {
        edit()->setCursorPosition(end);
        edit()->setCursorPosition(start);
    }
    // The field has no attributes of its own: one run, the whole text.
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // Editable text: as typing would change it, never past the field's validator.
    void deleteText(int start, int end) override
    {
        take_text(edit()->text().remove(start, end - start));
    }
    void insertText(int offset, const QString &text) override
    {
        take_text(edit()->text().insert(offset, text));
    }
    void replaceText(int start, int end, const QString &text) override
    {
        take_text(edit()->text().replace(start, end - start, text));
    }

private:
    bool shows_text() const { return edit()->echoMode() == QLineEdit::Normal; }
    int at(int offset) const { return offset == -2 ? cursorPosition() : offset; }
    QChar password_character() const
    {
        return QChar(
            edit()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit()));
    }
    void take_text(QString text)
    {
        if (edit()->isReadOnly())
            return;
        if (const QValidator *validator = edit()->validator()) {
            int position = 0;
            if (validator->validate(text, position) != QValidator::Acceptable)
                return;
        }
        edit()->setText(text);
    }
    // Where the caret would stand before the offset: the least x that the field maps to it.
    int caret_x(int offset) const
    {
        const int y = edit()->height() / 2;
        int low = 0;
        int high = edit()->width();
        while (low < high) {
            const int middle = (low + high) / 2;
            if (edit()->cursorPositionAt(QPoint(middle, y)) >= offset)
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    }
};

// The field maps a point to the caret position nearest to it, so the first x that gives the
// position after a character is that character's middle.
QRect AccessibleLineEdit::characterRect(int offset) const
{
    const QString character = text(offset, offset + 1);
    if (character.isEmpty())
        return {};
    const QFontMetrics metrics(edit()->font());
    const int width = metrics.horizontalAdvance(character);
    const int left = caret_x(offset + 1) - width / 2;
    const int top = (edit()->height() - metrics.height()) / 2;
    return {edit()->mapToGlobal(QPoint(left, top)), QSize(width, metrics.height())};
}

class AccessiblePushButton : public QAccessibleWidget
{
public:
    explicit AccessiblePushButton(QPushButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
        addControllingSignal(button->isCheckable() ? QStringLiteral("toggled(bool)")
                                                   : QStringLiteral("clicked()"));
    }

    QPushButton *button() const { return static_cast<QPushButton *>(object()); }

    QAccessible::Role role() const override
    {
        if (button()->menu())
            return QAccessible::ButtonMenu;
        if (button()->isCheckable() && button()->autoExclusive())
            return QAccessible::RadioButton;
        return QAccessible::Button;
    }

    QString text(QAccessible::Text t) const override
    {
        QString text;
        if (t == QAccessible::Name) {
            text = button()->accessibleName();
            if (text.isEmpty())
                text = without_mnemonic(button()->text());
        } else if (t == QAccessible::Accelerator) {
            text =
                button()->isDefault()
                    ? QKeySequence(Qt::Key_Enter).toString(QKeySequence::NativeText)
                    : QKeySequence::mnemonic(button()->text()).toString(QKeySequence::NativeText);
        }
        return text.isEmpty() ? QAccessibleWidget::text(t) : text;
    }

    // Checkable, the bridge would report a check box; the checked state alone stays.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checked = button()->isChecked();
        s.checkable = role() == QAccessible::RadioButton;
        s.pressed = button()->isDown();
        s.defaultButton = button()->isDefault();
        s.hasPopup = button()->menu() != nullptr;
        return s;
    }

    QRect rect() const override
    {
        return button()->isVisible() ? QAccessibleWidget::rect() : QRect();
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (button()->isEnabled()) {
            if (button()->menu())
                names << showMenuAction();
            else
                names << pressAction();
            if (button()->isCheckable())
                names << toggleAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (!button()->isEnabled())
            return;
        if (action == pressAction() || action == showMenuAction()) {
            if (button()->menu())
                button()->showMenu();
            else
                button()->animateClick();
        } else if (action == toggleAction()) {
            button()->toggle();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action == pressAction())
            return {button()->shortcut().toString()};
        return {};
    }

private:
    static QString without_mnemonic(QString text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == QLatin1Char('&'))
                text.remove(i, 1); // "&&" keeps the second
        }
        return text;
    }
};

} // namespace

QAccessibleInterface *line_edit_interface(QLineEdit *edit)
{
    return new AccessibleLineEdit(edit);
}

QAccessibleInterface *push_button_interface(QPushButton *button)
{
    return new AccessiblePushButton(button);
}
