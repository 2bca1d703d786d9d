#include "app/desktop_look.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QRect>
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
    // Never below what the layouts need: a screen far too small keeps the window partly off it.
    // Nor above the window's own size, where the layouts' hint exceeds it.
    const QSize fitted = window.size()
                             .boundedTo(available.size() - frame)
                             .expandedTo(window.minimumSizeHint().boundedTo(window.size()));
    if (fitted == window.size())
        return;
    window.setFixedSize(fitted);
    window.move(available.topLeft());
}
