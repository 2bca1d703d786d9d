#include "app/accessible_widgets.h"

#include "app/accessible_controls.h"
#include "forms/screen_reader_notice.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>

namespace {

QLabel *label_of(const QComboBox *list)
{
    for (QLabel *label : list->window()->findChildren<QLabel *>())
        if (label->buddy() == list)
            return label;
    return nullptr;
}

QString plain_label_text(const QLabel *label)
{
    QString text = label->text();
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

// QComboBox::view() would make the open list of every list asked about.
bool is_open(const QComboBox *list)
{
    const auto *view = list->findChild<QAbstractItemView *>();
    return view && view->isVisible();
}

// A list box as one object with a read-only text: the bridge of this toolkit version names a
// list by its current text and offers no selection, so screen readers find no value in it.
// The open list (its view) is a window of its own and reports itself.
class AccessibleList : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AccessibleList(QComboBox *list) : QAccessibleWidget(list, QAccessible::ComboBox)
    {
        // Keys change the value of a closed list without opening it: say the new value.
        QPointer<QComboBox> guarded(list);
        QObject::connect(list, &QComboBox::currentIndexChanged, list, [guarded] {
            if (guarded && guarded->hasFocus() && !is_open(guarded))
                announce_to_screen_reader(guarded->window(), spoken_list_value(guarded));
        });
    }

    QComboBox *list() const { return static_cast<QComboBox *>(object()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            if (!list()->accessibleName().isEmpty())
                return list()->accessibleName();
            const QLabel *label = label_of(list());
            return label ? plain_label_text(label) : QString();
        }
        case QAccessible::Value:
            return spoken_list_value(list());
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = is_open(list());
        return s;
    }

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    // The value as a read-only text.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override
    {
        return spoken_list_value(list()).mid(start, end < 0 ? -1 : end - start);
    }
    int characterCount() const override { return int(spoken_list_value(list()).size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }
};

QAccessibleInterface *widget_interface(const QString &class_name, QObject *object)
{
    if (auto *list = qobject_cast<QComboBox *>(object); list && !list->isEditable())
        return new AccessibleList(list);
    if (auto *edit = qobject_cast<QLineEdit *>(object))
        return line_edit_interface(edit);
    if (auto *button = qobject_cast<QPushButton *>(object))
        return push_button_interface(button);
    // The page stack is no more than a container: as a "layered pane" it was spoken on every
    // entry into a page.
    if (auto *stack = qobject_cast<QStackedWidget *>(object))
        return new QAccessibleWidget(stack, QAccessible::Grouping);
    // A named frame of radio buttons is their group: screen readers say its name with them.
    if (class_name == QLatin1String("QFrame")) {
        auto *frame = static_cast<QFrame *>(object);
        if (!frame->accessibleName().isEmpty() &&
            frame->findChild<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly))
            return new QAccessibleWidget(frame, QAccessible::Grouping);
    }
    return nullptr;
}

bool is_secret_text_event(const QAccessibleEvent *event)
{
    switch (event->type()) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextSelectionChanged:
    case QAccessible::ValueChanged:
    case QAccessible::NameChanged:
        break;
    default:
        return false;
    }
    const auto *field = qobject_cast<const QLineEdit *>(event->object());
    return field && field->echoMode() != QLineEdit::Normal;
}

// A change of a hidden control: its state, value, name or text. Screen readers read them as
// it shows; sent one by one they fill the reader's queue (a form built or a connection made
// behind the page shown sends hundreds), and the reader drops what the user should hear.
bool is_hidden_change(const QAccessibleEvent *event)
{
    switch (event->type()) {
    case QAccessible::ObjectCreated:
    case QAccessible::ObjectDestroyed:
    case QAccessible::ObjectShow:
    case QAccessible::ObjectHide:
    case QAccessible::ObjectReorder:
    case QAccessible::ParentChanged:
    case QAccessible::Focus:
        return false;
    default:
        break;
    }
    const QObject *object = event->object();
    return object && object->isWidgetType() && !static_cast<const QWidget *>(object)->isVisible();
}

// The control whose focus screen readers were told of last.
QPointer<QObject> &focus_told()
{
    static QPointer<QObject> told;
    return told;
}

// A field's selection changes as the focus leaves it (cleared) and enters it (all selected)
// before the focus event goes out: readers then speak the text the field left unselected and
// the new field's value twice. Only the selection of the field they know to have the focus
// is theirs; the focus event brings the new field's selection along.
bool is_selection_away_from_focus(const QAccessibleEvent *event)
{
    if (event->type() != QAccessible::TextSelectionChanged)
        return false;
    const auto *field = qobject_cast<const QLineEdit *>(event->object());
    return field && (!field->hasFocus() || focus_told() != field);
}

// Output added to the terminal while it is not read: readers pass it by, but it fills their
// queue (a reply in pieces is hundreds of events) and they drop what the user should hear. A
// reader asks for the text as the terminal gets the focus.
bool is_unread_output(const QAccessibleEvent *event)
{
    switch (event->type()) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextCaretMoved:
        break;
    default:
        return false;
    }
    const auto *text = qobject_cast<const QTextEdit *>(event->object());
    return text && text->isReadOnly() && !text->hasFocus();
}

void filtered_update(QAccessibleEvent *event)
{
    if (is_secret_text_event(event) || is_hidden_change(event) ||
        is_selection_away_from_focus(event) || is_unread_output(event))
        return;
    // The toolkit has applied a table's model change to its interface before it called the
    // handler; delivering it again would apply it twice.
    if (event->type() == QAccessible::TableModelChanged)
        return;
    if (event->type() == QAccessible::Focus)
        focus_told() = event->object();
    note_accessibility_event();
    // The toolkit's own delivery runs while no handler is installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(filtered_update);
}

} // namespace

QString spoken_list_value(const QComboBox *list)
{
    return list->currentIndex() < 0 ? list->placeholderText() : list->currentText();
}

void install_accessible_widgets()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(widget_interface);
    QAccessible::installUpdateHandler(filtered_update);
}
