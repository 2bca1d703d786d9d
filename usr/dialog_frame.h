#pragma once

#include <QDeadlineTimer>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QString>

#include "app/messages.h"
#include "app/screen_reader_notice.h"

#include <algorithm>

// The look every dialog shares once its form is built: fixed size, title and icon.
inline void set_dialog_frame(QDialog *dialog, int width, int height)
{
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

// Screen readers hear a wait start and end: they read a dialog's labels only as it opens.
// announce false: an update of the wait that showed already (its countdown).
inline void set_status(QLabel *label, const QString &text, bool announce = true)
{
    const bool was_shown = label->isVisibleTo(label->window()) && !label->text().isEmpty();
    label->setText(text);
    label->setVisible(!text.isEmpty());
    if (!label->window()->isVisible())
        return;
    if (!text.isEmpty() && (announce || !was_shown))
        announce_to_screen_reader(label->window(), text);
    else if (text.isEmpty() && was_shown)
        announce_to_screen_reader(label->window(), QStringLiteral("Done"));
}

// The wait for a change under way, with the whole seconds left until ends_ms (monotonic).
inline void show_change_countdown(QLabel *label, qint64 ends_ms)
{
    const qint64 left_ms = std::max<qint64>(ends_ms - QDeadlineTimer::current().deadline(), 0);
    set_status(
        label,
        QStringLiteral("Please wait for changes to be made (%1 s)").arg((left_ms + 999) / 1000),
        false);
}
