#include "support/clicks.h"

#include <QAbstractButton>
#include <QTest>

namespace {

// hitButton is protected; a member pointer taken through a subclass reaches it (virtually).
struct ButtonAccess : QAbstractButton
{
    using QAbstractButton::hitButton;
};

bool hits(const QAbstractButton *button, QPoint pos)
{
    return (button->*(&ButtonAccess::hitButton))(pos);
}

} // namespace

std::optional<QPoint> click_point(const QAbstractButton *button)
{
    const QRect area = button->rect();
    if (hits(button, area.center()))
        return area.center();
    // The bounding box of the points that hit; its centre, or failing that the first hit.
    QRect box;
    QPoint first;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!hits(button, QPoint(x, y)))
                continue;
            if (box.isNull())
                first = QPoint(x, y);
            box |= QRect(x, y, 1, 1);
        }
    }
    if (box.isNull())
        return std::nullopt;
    return hits(button, box.center()) ? box.center() : first;
}

bool click_button(QAbstractButton *button)
{
    if (!QTest::qWaitForWindowExposed(button->window())) {
        qWarning("click_button: the window of %s is not exposed", qPrintable(button->objectName()));
        return false;
    }
    const std::optional<QPoint> pos = click_point(button);
    if (!pos) {
        qWarning("click_button: %s takes clicks nowhere", qPrintable(button->objectName()));
        return false;
    }
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, *pos);
    return true;
}
