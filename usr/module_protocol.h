// The module protocol as values: a search gives the decoded replies, de-duplicated once; a
// login, made by a client built from a search reply, gives one outcome.
#pragma once

#include "link/queued_timer.h"
#include "usr/module_values.h"
#include "usr/usr_configurator.h"
#include "usr/usr_searcher.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

namespace usr {

// One search, as the module list makes it.
class Module_search : public QObject
{
    Q_OBJECT

public:
    explicit Module_search(QObject *parent = nullptr);
    void start();
    // True from start until finished.
    bool is_busy() const { return searcher.is_busy(); }
    // Abandons the search under way: finished does not follow.
    void cancel() { searcher.cancel(); }

signals:
    // From the event loop; empty when nothing answered or the search failed.
    void finished(const QList<usr::Search_reply> &replies);
    void progress(const QString &text);
    // Before finished, when the search failed.
    void failed(const QString &reason);
    // Before an empty finished: another program held the search port throughout the wait,
    // so nothing could be searched.
    void port_unavailable(const QString &reason);

private:
    USR_searcher searcher;
};

// Logs into the module of a search reply without searching again. Every login of the process
// sends from a few shared sockets and gets the replies from its module's address, so that
// the logins of thousands of modules run at once.
class Module_login : public QObject
{
    Q_OBJECT

public:
    Module_login(const Search_reply &found, const QString &username, const QString &password,
                 QObject *parent = nullptr);
    ~Module_login() override;
    // A run that logs into this many modules at once: their sockets are opened together.
    static void expect_logins(int count);
    // Repeats the login every reply window until a decisive reply or timeout_ms; finished
    // follows from the event loop.
    void start(int timeout_ms);
    // Stops at once: nothing more is sent and finished does not follow.
    void cancel();
    // Why a login that ended without an answer could not be made at all (no socket, no
    // MAC); empty when the module simply did not answer.
    QString failure() const { return failure_reason; }

signals:
    void finished(const usr::Login_outcome &outcome);

private:
    void attempt();
    void window_closed();
    void finish(const QByteArray &reply);
    void finish_later();

    const Search_reply found;
    const QString username;
    const QString password;
    QHostAddress peer;
    int place = -1; // the shared socket, while the login runs
    QDeadlineTimer deadline;
    Queued_timer window;
    QByteArray reply; // what the module sent in the current window
    quint64 run = 0;  // tells a start's queued steps from a later one's
    QString failure_reason;
};

} // namespace usr
