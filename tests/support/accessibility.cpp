#include "support/accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace {

QString describe(const QObject *o)
{
    if (!o)
        return QStringLiteral("(no object)");
    const QString name = o->objectName().isEmpty() ? QStringLiteral("(unnamed)") : o->objectName();
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(o->metaObject()->className()), name);
}

bool is_control(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

bool has_name(QAccessibleInterface *iface)
{
    for (const auto &relation : iface->relations(QAccessible::Label)) {
        if (relation.first && !relation.first->text(QAccessible::Name).trimmed().isEmpty())
            return true;
    }
    if (const auto *w = qobject_cast<const QWidget *>(iface->object())) {
        if (!w->accessibleName().trimmed().isEmpty())
            return true;
    }
    const QString name = iface->text(QAccessible::Name).trimmed();
    return !name.isEmpty() && name != iface->text(QAccessible::Value).trimmed();
}

void visit(QAccessibleInterface *iface, QStringList &problems)
{
    if (!iface || !iface->isValid() || iface->state().invisible)
        return;
    const QAccessible::Role role = iface->role();
    if (is_control(role) && !has_name(iface))
        problems << QStringLiteral("%1: no name (role %2, announced as \"%3\")")
                        .arg(describe(iface->object()))
                        .arg(int(role))
                        .arg(iface->text(QAccessible::Name));
    // The items of lists, tables and combo boxes speak through their own texts.
    if (role == QAccessible::ComboBox || role == QAccessible::Table || role == QAccessible::List ||
        role == QAccessible::Tree)
        return;
    for (int i = 0; i < iface->childCount(); ++i)
        visit(iface->child(i), problems);
}

bool is_action_control(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QComboBox *>(w) ||
           (qobject_cast<const QLineEdit *>(w) &&
            !qobject_cast<const QComboBox *>(w->parentWidget())) ||
           qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w);
}

// Tab stops at the checked button of an exclusive group; the arrow keys move within it.
bool reached_with_arrows(const QWidget *w, const QList<QWidget *> &chain)
{
    const auto *button = qobject_cast<const QAbstractButton *>(w);
    if (!button || !button->autoExclusive())
        return false;
    return std::any_of(chain.begin(), chain.end(), [button](const QWidget *other) {
        const auto *b = qobject_cast<const QAbstractButton *>(other);
        return b && b->autoExclusive() && b->parentWidget() == button->parentWidget();
    });
}

bool shown_and_enabled(const QWidget *w)
{
    return w->isVisible() && w->isEnabled();
}

bool layout_holds(const QLayout *layout, const QWidget *w)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w)
            return true;
        if (item->layout() && layout_holds(item->layout(), w))
            return true;
    }
    return false;
}

// The innermost layout that holds both widgets.
const QLayout *common_layout(const QLayout *layout, const QWidget *a, const QWidget *b)
{
    for (int i = 0; i < layout->count(); ++i) {
        const QLayout *inner = layout->itemAt(i)->layout();
        if (inner && layout_holds(inner, a) && layout_holds(inner, b))
            return common_layout(inner, a, b);
    }
    return layout;
}

// The ancestors of w up to and including w, outermost first.
QList<const QWidget *> ancestry(const QWidget *w)
{
    QList<const QWidget *> chain;
    for (; w; w = w->parentWidget())
        chain.prepend(w);
    return chain;
}

// Whether a comes before b when reading the window along its layouts.
bool reads_before(const QWidget *a, const QWidget *b)
{
    const QList<const QWidget *> pa = ancestry(a);
    const QList<const QWidget *> pb = ancestry(b);
    int depth = 0;
    while (depth < pa.size() && depth < pb.size() && pa[depth] == pb[depth])
        ++depth;
    if (depth == pa.size() || depth == pb.size())
        return depth == pa.size(); // a widget before its own children
    const QWidget *parent = pa[depth - 1];
    const QWidget *ca = pa[depth];
    const QWidget *cb = pb[depth];
    const QRect ra = ca->geometry();
    const QRect rb = cb->geometry();
    Qt::Orientations along = Qt::Horizontal | Qt::Vertical;
    if (const QLayout *top = parent->layout()) {
        if (const auto *box = qobject_cast<const QBoxLayout *>(common_layout(top, ca, cb)))
            along = (box->direction() == QBoxLayout::LeftToRight ||
                     box->direction() == QBoxLayout::RightToLeft)
                        ? Qt::Horizontal
                        : Qt::Vertical;
    }
    if (along == Qt::Horizontal)
        return ra.center().x() <= rb.center().x();
    if (along == Qt::Vertical)
        return ra.center().y() <= rb.center().y();
    // Row by row: on the same row when they overlap vertically.
    if (ra.bottom() < rb.top() || rb.bottom() < ra.top())
        return ra.top() < rb.top();
    return ra.left() <= rb.left();
}

} // namespace

QStringList unnamed_controls(QWidget *root)
{
    QStringList problems;
    visit(QAccessible::queryAccessibleInterface(root), problems);
    return problems;
}

QStringList focus_order_problems(QWidget *root)
{
    QStringList problems;
    QList<QWidget *> chain;
    QWidget *w = root;
    do {
        if ((w == root || root->isAncestorOf(w)) && shown_and_enabled(w) &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !chain.contains(w))
            chain << w;
        w = w->nextInFocusChain();
    } while (w && w != root);

    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (QWidget *control : all) {
        if (is_action_control(control) && shown_and_enabled(control) && !chain.contains(control) &&
            !reached_with_arrows(control, chain))
            problems << QStringLiteral("%1: not reached with Tab").arg(describe(control));
    }
    for (int i = 0; i + 1 < chain.size(); ++i) {
        if (!reads_before(chain[i], chain[i + 1]))
            problems << QStringLiteral("%1 comes before %2 in the Tab order")
                            .arg(describe(chain[i]), describe(chain[i + 1]));
    }
    return problems;
}
