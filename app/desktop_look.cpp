#include "app/desktop_look.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QMetaObject>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace {

QString first_installed(const QStringList &families)
{
    for (const QString &family : families) {
        if (QFontDatabase::hasFamily(family))
            return family;
    }
    return QString();
}

void choose_fonts()
{
    const QString segoe = QStringLiteral("Segoe UI");
    if (QFontDatabase::hasFamily(segoe))
        return;
    // Humanist sans families no wider than the one the forms were laid out with.
    const QString ui_family = first_installed(
        {QStringLiteral("PT Sans"), QStringLiteral("Carlito"), QStringLiteral("Cantarell")});
    if (!ui_family.isEmpty()) {
        QFont::insertSubstitution(segoe, ui_family);
        QFont::insertSubstitution(QStringLiteral("Segoe UI Emoji"), ui_family);
        // The forms give point sizes only: the family is the application's, 9 pt as on the
        // desktop the forms were drawn on.
        QFont font(ui_family, 9);
        QApplication::setFont(font);
    }
    const QString arial = QStringLiteral("Arial");
    const QString liberation = QStringLiteral("Liberation Sans");
    if (!QFontDatabase::hasFamily(arial) && QFontDatabase::hasFamily(liberation))
        QFont::insertSubstitution(arial, liberation);
}

void make_disabled_text_readable()
{
    // The style's own disabled grey nearly equals the buttons' background; this one keeps a
    // contrast above 3:1 on every button background of the forms (the greys rgb 180 and 189
    // and the selected page button's blue) and leaves enabled text as it is.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(72, 72, 72));
    QApplication::setPalette(palette);
}

} // namespace

void adapt_look_to_platform()
{
    choose_fonts();
    make_disabled_text_readable();
}

void fit_window_to(QWidget &window, const QRect &available)
{
    const QSize frame = window.frameGeometry().size() - window.size();
    // A window that fits keeps its size, whatever its layouts would like; one that does not
    // only ever shrinks.
    const QSize room = available.size() - frame;
    if (window.width() <= room.width() && window.height() <= room.height())
        return;
    // Never below what the layouts need: a screen far too small keeps the window partly off it.
    const QSize fitted =
        window.size().boundedTo(room).expandedTo(window.minimumSizeHint()).boundedTo(window.size());
    if (fitted == window.size())
        return;
    window.setFixedSize(fitted);
    window.move(available.topLeft());
}

QString with_focus_mark(const QString &sheet, const QString &class_name)
{
    // A sheet without selectors is parsed as "* { ... }".
    const QString body = sheet.contains(QLatin1Char('{')) || sheet.trimmed().isEmpty()
                             ? sheet
                             : QStringLiteral("* { %1 }").arg(sheet);
    // The small lists would lose their text inside a wide frame: a thin one and a light fill.
    const QString mark = class_name == QLatin1String("QComboBox")
                             ? QStringLiteral("border: 1px dashed rgb(0, 0, 0); "
                                              "background-color: rgb(255, 236, 150);")
                             : QStringLiteral("border: 3px dashed rgb(0, 0, 0);");
    return body + QStringLiteral("\n%1:focus { %2 }").arg(class_name, mark);
}

namespace {

QString qt_class_name(const QWidget *w)
{
    const QMetaObject *meta = w->metaObject();
    while (meta && !QByteArray(meta->className()).startsWith('Q'))
        meta = meta->superClass();
    return meta ? QString::fromLatin1(meta->className()) : QStringLiteral("QWidget");
}

} // namespace

void add_focus_marks(QWidget *root)
{
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->isWindow() || w->focusProxy())
            continue;
        // The parts of a combo box take the focus through it.
        if (w->parentWidget() && w->parentWidget()->inherits("QComboBox"))
            continue;
        w->setStyleSheet(with_focus_mark(w->styleSheet(), qt_class_name(w)));
    }
}
