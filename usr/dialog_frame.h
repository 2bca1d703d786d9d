#pragma once

#include <QDeadlineTimer>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QString>

#include "app/desktop_look.h"
#include "app/messages.h"

#include <algorithm>

// The look every dialog shares once its form is built: fixed size, title and icon.
inline void set_dialog_frame(QDialog *dialog, int width, int height)
{
    use_application_look();
    dialog->setFixedSize(width, height);
    dialog->setWindowTitle(QStringLiteral("Quorin® Pylora Utility"));
    dialog->setWindowIcon(QIcon(QStringLiteral(":/img/logos/Pylora_app_icon.png")));
}

// A line of progress text at the bottom left of a fixed-size dialog, beside its buttons,
// outside the form's layout; empty (and hidden) while nothing is under way.
inline QLabel *add_status_label(QDialog *dialog, int width)
{
    auto *label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("label_status"));
    label->setGeometry(12, dialog->height() - 44, width, 32);
    label->setWordWrap(true);
    label->hide();
    return label;
}

inline void set_status(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// The wait for a change under way, with the whole seconds left until ends_ms (monotonic).
inline void show_change_countdown(QLabel *label, qint64 ends_ms)
{
    const qint64 left_ms = std::max<qint64>(ends_ms - QDeadlineTimer::current().deadline(), 0);
    set_status(
        label,
        QStringLiteral("Please wait for changes to be made (%1 s)").arg((left_ms + 999) / 1000));
}
