// The module protocol as values: a search gives the decoded replies, de-duplicated once; a
// login, made by a client built from a search reply, gives one outcome.
#pragma once

#include "usr/module_values.h"
#include "usr/usr_configurator.h"
#include "usr/usr_searcher.h"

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

private:
    USR_searcher searcher;
};

// Logs into the module of a search reply, on a socket of its own, without searching again;
// so that the logins of several modules run at once.
class Module_login : public USR_configurator
{
    Q_OBJECT

public:
    Module_login(const Search_reply &found, const QString &username, const QString &password,
                 QObject *parent = nullptr);
    // Repeats the login until a decisive reply or timeout_ms; finished follows.
    void start(int timeout_ms);

signals:
    void finished(const usr::Login_outcome &outcome);

private:
    Search_reply found;
};

} // namespace usr
