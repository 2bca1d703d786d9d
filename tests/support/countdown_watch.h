// Notes every number of seconds that a dialog's status line shows while a change is under
// way ("Please wait for changes to be made (N s)"), sampled every 20 ms.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

class Countdown_watch
{
public:
    Countdown_watch()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] { sample(); });
        timer.start();
    }

    // Called at once as well, so that the first number is not missed between two samples.
    void sample()
    {
        static const QRegularExpression form(
            QStringLiteral(R"(^Please wait for changes to be made \((\d+) s\)$)"));
        for (QWidget *top : QApplication::topLevelWidgets()) {
            const auto *label = top->findChild<QLabel *>(QStringLiteral("label_status"));
            if (!label || !label->isVisible())
                continue;
            const auto match = form.match(label->text());
            if (!match.hasMatch())
                continue;
            const int seconds = match.captured(1).toInt();
            if (shown.isEmpty() || shown.last() != seconds)
                shown << seconds;
        }
    }

    bool only_down() const
    {
        for (int i = 1; i < shown.size(); ++i)
            if (shown[i] > shown[i - 1])
                return false;
        return true;
    }

    QString shown_text() const
    {
        QStringList numbers;
        for (const int n : shown)
            numbers << QString::number(n);
        return numbers.join(QStringLiteral(", "));
    }

    QList<int> shown; // each number once per run of equal samples, in order

private:
    QTimer timer;
};
