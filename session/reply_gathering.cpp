#include "session/reply_gathering.h"

#include "link/queued_timer.h"

namespace {
// A serial reply is what follows its first piece within this time; a network reply that never
// completes is taken as it is after this time.
constexpr int gathering_ms = 1000;
// The text is emptied before a piece is added once it holds more than this.
constexpr qsizetype serial_text_limit = 1000;
} // namespace

ReplyGathering::ReplyGathering(QObject *parent) : QObject(parent) {}

template <typename Step> void ReplyGathering::after_gathering_time(Step step)
{
    // Queued: a run over thousands of devices keeps one of these per device.
    queued_single_shot(gathering_ms, this, [this, step, link = generation] {
        if (link == generation)
            step();
    });
}

void ReplyGathering::restart()
{
    ++generation;
    settings_awaited = status_awaited = layout_awaited = false;
    settings_alone = layout_after_save = false;
    text.clear();
    report_in_text = false;
    network_gathering = false;
    datagrams.clear();
}

void ReplyGathering::await_cycle()
{
    // Datagrams gathered so far belong to the queries before these.
    network_gathering = false;
    settings_awaited = status_awaited = layout_awaited = true;
    settings_alone = false;
}

void ReplyGathering::await_settings()
{
    const bool in_cycle = status_awaited || layout_awaited;
    network_gathering = false;
    settings_awaited = true;
    settings_alone = !in_cycle;
    if (settings_alone)
        text.clear();
}

void ReplyGathering::await_layout()
{
    layout_after_save = true;
    layout_awaited = true;
    text.clear();
}

bool ReplyGathering::pending() const
{
    return settings_awaited || status_awaited || layout_awaited || network_gathering;
}

void ReplyGathering::clear()
{
    text.clear();
}

// Serial

void ReplyGathering::add_piece(const QString &piece)
{
    if (text.size() > serial_text_limit)
        text.clear();
    text += piece;
}

void ReplyGathering::piece_handled(bool report_read)
{
    report_in_text = report_in_text || report_read;
    if (status_awaited) {
        status_awaited = false;
        after_gathering_time([this] { finish_serial_cycle(); });
    } else if (settings_alone) {
        settings_alone = false;
        after_gathering_time([this] {
            settings_awaited = false;
            emit gathered(Reply::settings, text.toStdString());
        });
    }
    if (layout_after_save) {
        layout_after_save = false;
        report_in_text = false;
        after_gathering_time([this] {
            layout_awaited = false;
            emit gathered(Reply::layout, text.toStdString());
        });
    }
    if (!settings_awaited && report_in_text) {
        text.clear();
        report_in_text = false;
    }
}

void ReplyGathering::finish_serial_cycle()
{
    // The three replies came back to back; each is cut from the same text (up to a zero byte).
    const std::string cycle = text.toUtf8().constData();
    settings_awaited = status_awaited = layout_awaited = false;
    if (report_in_text) {
        text.clear();
        report_in_text = false;
    }
    emit gathered(Reply::cycle, cycle);
}

// Network

void ReplyGathering::add_datagram(const std::string &datagram)
{
    if (!network_gathering) {
        if (layout_awaited && layout_after_save)
            start_network_reply(Reply::layout);
        else if (settings_alone && carries_settings_reply(datagram))
            start_network_reply(Reply::settings);
        else if (!settings_alone && (settings_awaited || status_awaited || layout_awaited))
            start_network_reply(Reply::cycle);
    }
    if (!network_gathering)
        return;
    datagrams.add(datagram);
    const bool whole = network_reply == Reply::cycle      ? datagrams.complete()
                       : network_reply == Reply::settings ? datagrams.settings_complete()
                                                          : datagrams.layout_complete();
    if (whole)
        finish_network_reply();
}

void ReplyGathering::start_network_reply(Reply reply)
{
    network_gathering = true;
    network_reply = reply;
    datagrams.clear();
    // A reply that never completes must not hold the update back for ever.
    const int number = ++network_reply_number;
    after_gathering_time([this, number] {
        if (network_gathering && number == network_reply_number)
            finish_network_reply();
    });
}

void ReplyGathering::finish_network_reply()
{
    network_gathering = false;
    const std::string all = datagrams.text();
    datagrams.clear();
    switch (network_reply) {
    case Reply::layout:
        layout_after_save = false;
        layout_awaited = false;
        break;
    case Reply::settings:
        settings_alone = false;
        settings_awaited = false;
        break;
    case Reply::cycle:
        settings_awaited = status_awaited = layout_awaited = false;
        break;
    }
    emit gathered(network_reply, all);
}
