#pragma once

#include <QBoxLayout>
#include <QDeadlineTimer>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QString>

#include "forms/desktop_look.h"
#include "forms/messages.h"
#include "forms/screen_reader_notice.h"

#include <algorithm>

// The look every dialog shares once its form is built: fixed size, title and icon.
inline void set_dialog_frame(QDialog *dialog, int width, int height)
{
    use_application_look();
    dialog->setFixedSize(width, height);
    dialog->setWindowTitle(QStringLiteral("Quorin® Pylora Utility"));
    dialog->setWindowIcon(QIcon(QStringLiteral(":/img/logos/Pylora_app_icon.png")));
}

// A line of progress text in a row of its own above the dialog's row of buttons (the last
// item of its layout); empty and hidden while nothing is under way, its row kept, so that
// nothing moves when it shows.
inline QLabel *add_status_label(QDialog *dialog)
{
    auto *label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("label_status"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    label->setFixedHeight(label->fontMetrics().lineSpacing() + 2);
    if (auto *rows = qobject_cast<QBoxLayout *>(dialog->layout()))
        rows->insertWidget(rows->count() - 1, label);
    label->hide();
    return label;
}

// Screen readers hear a wait start and end ("Done"): they read a dialog's labels only as it
// opens. announce false: an update of the wait that showed already (its countdown).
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

// Ends the wait shown without a word: a box that came before or follows says how it ended, or
// the dialog closes.
inline void clear_status(QLabel *label)
{
    label->clear();
    label->hide();
}

// The wait for a change under way, with the whole seconds left until ends_ms (monotonic),
// rounded up: the first number is the whole wait, and a change that runs past its
// deadline shows 1 s, never 0 s.
inline void show_change_countdown(QLabel *label, qint64 ends_ms)
{
    const qint64 left_ms = ends_ms - QDeadlineTimer::current().deadline();
    const qint64 seconds = std::max<qint64>((left_ms + 999) / 1000, 1);
    set_status(label, QStringLiteral("Please wait for changes to be made (%1 s)").arg(seconds),
               false);
}
