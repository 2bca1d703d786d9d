#include "support/text_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextDocument>

namespace {

// The widgets' initStyleOption overloads are protected; a member pointer taken through a
// subclass reaches them without casting the widget.
struct PushButtonAccess : QPushButton
{
    using QPushButton::initStyleOption;
};
struct RadioButtonAccess : QRadioButton
{
    using QRadioButton::initStyleOption;
};
struct CheckBoxAccess : QCheckBox
{
    using QCheckBox::initStyleOption;
};
struct ComboBoxAccess : QComboBox
{
    using QComboBox::initStyleOption;
};
struct LineEditAccess : QLineEdit
{
    using QLineEdit::initStyleOption;
};
struct ViewAccess : QTableWidget
{
    using QTableWidget::initViewItemOption;
};
struct DelegateAccess : QStyledItemDelegate
{
    using QStyledItemDelegate::initStyleOption;
};

QString describe(const QWidget *w)
{
    const QString name = w->objectName().isEmpty() ? QStringLiteral("(unnamed)") : w->objectName();
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), name);
}

QString size_text(QSize s)
{
    return QStringLiteral("%1 x %2").arg(s.width()).arg(s.height());
}

// Width and height of a text drawn on one or more lines.
QSize text_size(const QFontMetrics &fm, const QString &text)
{
    int width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        width = qMax(width, fm.horizontalAdvance(line));
    return QSize(width, fm.height() * int(lines.size()));
}

QString without_mnemonic(QString text)
{
    // "&&" is a literal ampersand; a single "&" marks the shortcut letter and is not drawn.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

class Checker
{
public:
    QStringList problems;

    // The text must be no wider than its room, and once aligned in that room it must lie
    // where the widget is drawn and its parents show it (a border that is transparent may
    // take the overflow of a tall line; a parent's edge may not).
    // Vertically the glyphs count, not the line's leading: a one-line text is cut when its
    // ink leaves the shown area.
    void check(const QWidget *w, const QString &what, const QString &text, QSize needed,
               const QRect &room, Qt::Alignment alignment, const QFontMetrics &fm)
    {
        const QRect placed = QStyle::alignedRect(w->layoutDirection(), alignment, needed, room);
        QRect drawn = placed;
        if (!text.contains(QLatin1Char('\n'))) {
            const QRect ink = fm.tightBoundingRect(text);
            const int baseline = placed.top() + fm.ascent();
            drawn.setTop(baseline + ink.top());
            drawn.setBottom(baseline + ink.bottom());
        }
        const QRect shown = w->visibleRegion().boundingRect();
        const bool fits = needed.width() <= room.width() && shown.left() <= drawn.left() &&
                          drawn.right() <= shown.right() && shown.top() <= drawn.top() &&
                          drawn.bottom() <= shown.bottom();
        if (fits)
            return;
        problems << QStringLiteral("%1%2 \"%3\": needs %4, has %5 (shown %6)")
                        .arg(describe(w), what, text, size_text(needed), size_text(room.size()),
                             size_text(shown.size()));
    }

    void label(const QLabel *label)
    {
        QString text = label->text();
        if (text.isEmpty())
            return;
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument doc;
            doc.setHtml(text);
            text = doc.toPlainText();
        }
        const QFontMetrics fm = label->fontMetrics();
        const int m = label->margin();
        const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
        QSize needed = text_size(fm, text);
        if (label->wordWrap())
            needed = fm.boundingRect(QRect(0, 0, room.width(), 10000),
                                     int(label->alignment()) | Qt::TextWordWrap, text)
                         .size();
        check(label, QString(), text, needed, room, label->alignment(), fm);
    }

    template <typename Access, typename Button>
    void button(const Button *button, QStyle::SubElement contents)
    {
        const QString text = without_mnemonic(button->text());
        if (text.isEmpty())
            return;
        QStyleOptionButton opt;
        (button->*(&Access::initStyleOption))(&opt);
        const QRect room = button->style()->subElementRect(contents, &opt, button);
        QSize needed = text_size(button->fontMetrics(), text);
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        if (contents == QStyle::SE_PushButtonContents) {
            alignment = Qt::AlignCenter;
            if (!button->icon().isNull())
                needed.rwidth() += button->iconSize().width() + 4;
        }
        check(button, QString(), text, needed, room, alignment, button->fontMetrics());
    }

    void combo(const QComboBox *combo)
    {
        QStyleOptionComboBox opt;
        (combo->*(&ComboBoxAccess::initStyleOption))(&opt);
        // The label is drawn one pixel inside the edit field on either side.
        const QRect room =
            combo->style()
                ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo)
                .adjusted(1, 0, -1, 0);
        const QFontMetrics fm = combo->fontMetrics();
        for (int i = 0; i < combo->count(); ++i) {
            const QString text = combo->itemText(i);
            check(combo, QStringLiteral(" item %1").arg(i), text, text_size(fm, text), room,
                  Qt::AlignLeft | Qt::AlignVCenter, fm);
        }
    }

    void line_edit(const QLineEdit *edit)
    {
        QStyleOptionFrame opt;
        (edit->*(&LineEditAccess::initStyleOption))(&opt);
        const QMargins margins = edit->textMargins();
        // QLineEdit keeps two pixels free on either side of its text and clips to the rest.
        const QRect room = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &opt, edit)
                               .marginsRemoved(margins)
                               .adjusted(2, 0, -2, 0);
        QString text = edit->text();
        if (text.isEmpty())
            text = edit->placeholderText();
        const QFontMetrics fm = edit->fontMetrics();
        QSize needed = text_size(fm, text);
        if (needed.height() > room.height() || needed.width() > room.width())
            problems << QStringLiteral("%1 \"%2\": needs %3, has %4")
                            .arg(describe(edit), text, size_text(needed), size_text(room.size()));
    }

    void table(const QTableWidget *table)
    {
        const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < table->columnCount(); ++column) {
                const QTableWidgetItem *item = table->item(row, column);
                if (!item || item->text().isEmpty())
                    continue;
                const QRect cell = table->visualItemRect(item);
                // Measured in the font the cell is drawn in, which its delegate may choose.
                QStyleOptionViewItem opt;
                (table->*(&ViewAccess::initViewItemOption))(&opt);
                opt.rect = cell;
                const QModelIndex index = table->model()->index(row, column);
                if (auto *delegate =
                        qobject_cast<QStyledItemDelegate *>(table->itemDelegateForIndex(index)))
                    (delegate->*(&DelegateAccess::initStyleOption))(&opt, index);
                else
                    opt.font = item->font();
                const QFontMetrics fm(opt.font);
                QSize needed = text_size(fm, item->text());
                // A view that wraps breaks a line between words; a word wider than the cell
                // still sticks out.
                if (table->wordWrap())
                    needed = fm.boundingRect(QRect(0, 0, cell.width() - 2 * margin, 100000),
                                             item->textAlignment() | Qt::TextWordWrap, item->text())
                                 .size();
                if (needed.width() > cell.width() - 2 * margin || needed.height() > cell.height())
                    problems << QStringLiteral("%1 cell %2,%3 \"%4\": needs %5, has %6")
                                    .arg(describe(table))
                                    .arg(row)
                                    .arg(column)
                                    .arg(item->text(), size_text(needed), size_text(cell.size()));
            }
        }
    }

    void walk(const QWidget *w)
    {
        if (!w->isVisible())
            return;
        if (const auto *l = qobject_cast<const QLabel *>(w))
            label(l);
        else if (const auto *b = qobject_cast<const QPushButton *>(w))
            button<PushButtonAccess>(b, QStyle::SE_PushButtonContents);
        else if (const auto *r = qobject_cast<const QRadioButton *>(w))
            button<RadioButtonAccess>(r, QStyle::SE_RadioButtonContents);
        else if (const auto *c = qobject_cast<const QCheckBox *>(w))
            button<CheckBoxAccess>(c, QStyle::SE_CheckBoxContents);
        else if (const auto *c = qobject_cast<const QComboBox *>(w))
            combo(c);
        else if (const auto *e = qobject_cast<const QLineEdit *>(w)) {
            // A combo box's own editor is measured with the combo box.
            if (!qobject_cast<const QComboBox *>(e->parentWidget()))
                line_edit(e);
        } else if (const auto *t = qobject_cast<const QTableWidget *>(w))
            table(t);
        for (const QObject *child : w->children()) {
            if (child->isWidgetType())
                walk(static_cast<const QWidget *>(child));
        }
    }
};

} // namespace

QStringList cut_texts(QWidget *root)
{
    Checker checker;
    checker.walk(root);
    return checker.problems;
}
