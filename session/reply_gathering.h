// The replies the session awaits from the device, gathered from what arrives: the three replies
// of a query cycle, a settings reply asked for alone, or the layout reply asked for after the
// device stored a layout. A reply has no end marker: over the serial line it is the second of
// pieces that follows the first, over the network the datagrams that follow until its lines are
// complete or a second has passed.
#pragma once

#include "device/reply_text.h"

#include <QObject>
#include <QString>

#include <string>

class ReplyGathering : public QObject
{
    Q_OBJECT

public:
    enum class Reply { cycle, settings, layout };
    Q_ENUM(Reply)

    explicit ReplyGathering(QObject *parent = nullptr);

    // A new link: nothing awaited, nothing gathered, and the timers of the last link come to
    // nothing.
    void restart();

    // "//rl", "//??" and "//BP" were sent.
    void await_cycle();
    // "//rl" was sent alone; it joins a cycle whose other replies are still awaited.
    void await_settings();
    // "//BP" was sent after the device said it stored a layout.
    void await_layout();
    // A reply is awaited or being gathered: gathered is still to come.
    bool pending() const;

    // Serial: the text gathered since it was last emptied, with the pieces' own reports.
    const QString &serial_text() const { return text; }
    void add_piece(const QString &piece);
    // Serial, after a piece was looked at: whether a report the device makes on its own (a
    // channel change) was read from the text. A report read while no settings reply is
    // awaited empties the text, so that the next report is read on its own.
    void piece_handled(bool report_read);
    // Network: one datagram.
    void add_datagram(const std::string &datagram);
    // What was gathered so far is dropped (before new queries, after a stored layout).
    void clear();

signals:
    // A reply's text as gathered; for a cycle the three replies are cut from it.
    void gathered(ReplyGathering::Reply reply, const std::string &text);

private:
    void start_network_reply(Reply reply);
    void finish_network_reply();
    void finish_serial_cycle();
    // Runs step once the gathering time has passed, unless a new link came meanwhile.
    template <typename Step> void after_gathering_time(Step step);

    quint64 generation = 0; // a new link makes the timers of the last one come to nothing

    // Which replies are awaited.
    bool settings_awaited = false;
    bool status_awaited = false;
    bool layout_awaited = false;
    bool settings_alone = false;    // "//rl" without a cycle: its reply is taken by itself
    bool layout_after_save = false; // "//BP" after a stored layout: its reply is taken alone

    // Serial: the pieces since the text was last emptied, and whether a report read from them
    // is still in it.
    QString text;
    bool report_in_text = false;

    // Network: the reply whose datagrams are being gathered.
    bool network_gathering = false;
    Reply network_reply = Reply::cycle;
    NetworkReplies datagrams;
    int network_reply_number = 0;
};
