// A change of a module's settings as one piece: the write, the module's restart, finding it
// again by its MAC and the login that shows what it holds now.
#pragma once

#include "usr/ip_allocation.h"
#include "usr/module_values.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class USR_configurator;

namespace usr {

class Module_login;

// What a change writes. The settings frame always carries the IP settings; a username,
// password and name only when new ones are given, the module's own otherwise.
struct Module_change_request
{
    // The module as known now: where it answers and the credentials it accepts.
    QString address;
    QString username;
    QString password;

    QString IP;
    QString subnet_mask;
    QString gateway;
    Ip_allocation ip_allocation = Ip_allocation::dhcp;

    struct Identity
    {
        QString username;
        QString password;
        QString name;
    };
    std::optional<Identity> identity;
};

struct Module_change_outcome
{
    Q_GADGET

public:
    enum class Result {
        not_written,     // nothing reached the module
        not_found_again, // written, but the module did not answer under its MAC afterwards
        found_again,     // found and login tell what the module holds now
    };
    Q_ENUM(Result)
    Result result = Result::not_written;
    // not_written: why, for the user; empty when the request itself was refused (a text
    // longer than its field).
    QString failure;
    // The module's last search reply: where it answers now and the name it reports. With new
    // identity the search goes on within its bound until the new name is reported.
    Search_reply found;
    // The login with the credentials the module should accept now, with its IP settings.
    Login_outcome login;
};

class Module_change : public QObject
{
    Q_OBJECT

public:
    // The write starts with a search for the module. After the commit the module restarts:
    // a static address is back sooner than one it has to ask a DHCP server for. Then it is
    // searched for within a bound, and the confirming login has a bound of its own.
    static constexpr int write_search_ms = 1500;
    static constexpr int static_restart_ms = 3500;
    static constexpr int dhcp_restart_ms = 6000;
    static constexpr int find_again_bound_ms = 6000;
    static constexpr int confirm_login_bound_ms = 2000;

    static int restart_ms(Ip_allocation allocation);
    // The longest a change that writes this allocation takes.
    static int longest_ms(Ip_allocation allocation);

    explicit Module_change(const Module_change_request &request, QObject *parent = nullptr);
    ~Module_change() override;

    // finished follows, from the event loop.
    void start();
    // When the change started last ends at the latest (monotonic milliseconds).
    qint64 ends_ms() const { return deadline_ms; }

signals:
    void finished(const usr::Module_change_outcome &outcome);
    // A step failed as it ran (a search that could not be made); the reason is for the user.
    void failed(const QString &reason);

private:
    void written(int result);
    void find_again();
    void confirm(const Search_reply &found);
    void finish(const Module_change_outcome &outcome);

    Module_change_request request;
    qint64 deadline_ms = 0;
    std::unique_ptr<USR_configurator> configurator;
    std::unique_ptr<Module_login> login;
};

} // namespace usr
