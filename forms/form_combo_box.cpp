#include "forms/form_combo_box.h"

#include <QEvent>

void FormComboBox::changeEvent(QEvent *event)
{
    // Before the first show nothing has been measured with the old font.
    if (event->type() == QEvent::FontChange && !testAttribute(Qt::WA_WState_Polished) &&
        !has_list()) {
        QWidget::changeEvent(event);
        return;
    }
    QComboBox::changeEvent(event);
}

bool FormComboBox::has_list() const
{
    // The open list is the box's only child window.
    for (const QObject *child : children()) {
        if (child->isWidgetType() && static_cast<const QWidget *>(child)->isWindow())
            return true;
    }
    return false;
}
