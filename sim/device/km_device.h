// The simulated device's command side: splits the input into commands, applies them to its
// state and produces the replies, and records everything it received for the tests.
#pragma once

#include "device/device_state.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <map>

namespace km_sim {

// Applies one command (the bytes before its carriage return) to the state and returns the text
// the device answers with; empty when it answers nothing. Unknown commands change nothing.
QByteArray run_command(DeviceState *state, const QByteArray &command);

class KmDevice : public QObject
{
    Q_OBJECT

public:
    // Each transport has its own partial-command buffer, so interleaved input cannot mix.
    enum class Source { serial, network };

    explicit KmDevice(QObject *parent = nullptr);

    void receive(Source source, const QByteArray &bytes);

    DeviceState &state() { return state_; }
    const QByteArray &raw_record() const { return raw_; }
    const QList<QByteArray> &command_record() const { return commands_; }
    // Each network input as it came: one entry per datagram received on port 23.
    const QList<QByteArray> &datagram_record() const { return datagrams_; }

    void clear_records();
    // Factory state, empty records, no partial commands.
    void reset();

signals:
    void reply(const QByteArray &text);

private:
    DeviceState state_;
    QByteArray raw_;
    QList<QByteArray> commands_;
    QList<QByteArray> datagrams_;
    std::map<Source, QByteArray> pending_;
};

} // namespace km_sim
