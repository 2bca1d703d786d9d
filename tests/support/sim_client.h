// Test-side client of km-sim's control socket: one blocking request, one reply line.
#pragma once

#include <QByteArray>
#include <QList>
#include <QLocalSocket>
#include <QPair>
#include <QString>
#include <QTcpSocket>

class SimClient
{
public:
    // Defaults to the socket that scripts/ns-run exports as KM_SIM_CONTROL.
    explicit SimClient(const QString &path = qEnvironmentVariable("KM_SIM_CONTROL"));

    // Every request from now on goes to the device of module n's own (km-sim
    // --device-per-module) instead of the shared one; -1 goes back to the shared device.
    void address_module_device(int n)
    {
        prefix_ = n < 0 ? QByteArray() : "device " + QByteArray::number(n) + ' ';
    }

    // The whole reply line ("ok ...", "err ..."); empty when the simulator did not answer in time,
    // with the reason in error().
    QByteArray request(const QByteArray &line, int timeout_ms = 3000);
    // request() and true for an "ok" reply; the payload after "ok " goes to *payload.
    bool ok(const QByteArray &line, QByteArray *payload = nullptr);
    QString error() const { return error_; }

    bool reset() { return ok("reset"); }
    bool clear() { return ok("clear"); }
    // Commands received since the last reset or clear, without their carriage returns.
    QList<QByteArray> commands();
    // Datagrams the simulated modules received on their configuration port since the last
    // "usr reset" or "usr clear": hex and verdict of each, in order.
    QList<QPair<QByteArray, QByteArray>> usr_frames();
    // Every byte received since the last reset or clear.
    QByteArray raw();
    // Each datagram a module relayed from port 23 to the device since the last reset or clear.
    QList<QByteArray> datagrams();
    // Every byte the simulator sent to the program since the last reset or clear.
    QByteArray sent();
    QByteArray get(const QByteArray &key);
    bool set(const QByteArray &key, const QByteArray &value)
    {
        return ok("set " + key + ' ' + value);
    }
    // Each "key value" line through set(); false at the first one refused.
    bool set_all(const QList<QByteArray> &settings);
    // Bytes to the program at once, as if the device had sent them.
    bool say(const QByteArray &bytes) { return ok("say " + bytes.toHex()); }
    // A fault as km-sim's control protocol takes it: "split 3 50", "silent", "off", ...
    bool fault(const QByteArray &description) { return ok("fault " + description); }

    // Runs the event loop (so that the program's queued writes go out) until at least n commands
    // have been received; false on timeout.
    bool wait_for_commands(int n, int timeout_ms = 3000);

private:
    bool ensure_connected(int timeout_ms);

    QString path_;
    QByteArray prefix_;
    QLocalSocket local_;
    QTcpSocket tcp_;
    QIODevice *io_ = &local_;
    QString error_;
};
