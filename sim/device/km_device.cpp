#include "device/km_device.h"

namespace km_sim {

namespace {

// "//MM C<n> <x> <y> <name>": the name is the rest of the line, inner blanks kept.
bool apply_custom_slot(DeviceState *state, const QByteArray &args)
{
    QByteArray rest = args.trimmed();
    QList<QByteArray> words;
    for (int i = 0; i < 3; ++i) {
        const int space = rest.indexOf(' ');
        words << rest.left(space < 0 ? rest.size() : space);
        rest = space < 0 ? QByteArray() : rest.mid(space + 1).trimmed();
    }
    int slot = 0, x = 0, y = 0;
    if (words[0].size() != 2 || words[0][0] != 'C' || !parse_int(words[0].mid(1), 1, 4, &slot) ||
        !parse_int(words[1], 1, 500, &x) || !parse_int(words[2], 1, 500, &y))
        return false;
    state->custom[slot - 1] = CustomSlot{x, y, rest};
    return true;
}

// "//CE <channel> <k>", k as in the resolution lists: 1..9 fixed, 10..13 custom.
bool apply_resolution(DeviceState *state, const QByteArray &args)
{
    const QList<QByteArray> words = args.simplified().split(' ');
    int channel = 0, value = 0;
    if (words.size() != 2 || !parse_int(words[0], 1, 4, &channel) ||
        !parse_int(words[1], 1, 13, &value))
        return false;
    state->resolution[channel - 1] = value;
    return true;
}

} // namespace

QByteArray run_command(DeviceState *state, const QByteArray &command)
{
    // A terminal that ends lines with CR LF leaves the LF at the start of the next command.
    const QByteArray c = command.trimmed();
    if (c == "//rl")
        return settings_reply(*state);
    if (c == "//??")
        return status_reply(*state);
    if (c == "//BP")
        return layout_reply(*state);

    int n = 0;
    if (c.size() == 4 && c.startsWith("//c") && parse_int(c.mid(3), 1, 4, &n))
        state->km_channel = n;
    else if (c.size() == 4 && c.startsWith("//u") && parse_int(c.mid(3), 1, 4, &n))
        state->usb_channel = n;
    else if (c.size() == 4 && c.startsWith("//D") && parse_int(c.mid(3), 2, 4, &n))
        state->port_limit = n;
    else if (c == "//ks" || c == "//km")
        state->relative_mouse = c == "//km";
    else if (c == "//o0" || c == "//o1")
        state->cursor_rolling = c == "//o1";
    else if (c == "//B0" || c == "//B1")
        state->buzzer = c == "//B1";
    else if (c == "//F")
        *state = default_state();
    else if (c.startsWith("//MM "))
        apply_custom_slot(state, c.mid(5));
    else if (c.startsWith("//CE "))
        apply_resolution(state, c.mid(5));
    else if (c.startsWith("//FF") && parse_layout_fragments(c, &state->layout))
        return layout_saved_notice(*state);
    // "//R" restarts the real device; its settings survive, so there is nothing to change here.
    return {};
}

KmDevice::KmDevice(QObject *parent) : QObject(parent), state_(default_state()) {}

void KmDevice::receive(Source source, const QByteArray &bytes)
{
    raw_ += bytes;
    if (source == Source::network)
        datagrams_ << bytes;
    QByteArray &pending = pending_[source];
    pending += bytes;
    int end;
    while ((end = pending.indexOf('\r')) >= 0) {
        const QByteArray command = pending.left(end);
        pending.remove(0, end + 1);
        commands_ << command;
        const QByteArray text = run_command(&state_, command);
        if (!text.isEmpty())
            emit reply(text);
    }
}

void KmDevice::clear_records()
{
    raw_.clear();
    commands_.clear();
    datagrams_.clear();
    pending_.clear();
}

void KmDevice::reset()
{
    clear_records();
    state_ = default_state();
}

} // namespace km_sim
