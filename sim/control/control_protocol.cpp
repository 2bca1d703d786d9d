#include "control/control_protocol.h"

#include "device/device_state.h"
#include "device/km_device.h"
#include "device/reply_shaper.h"

#include <cctype>

namespace km_sim {

namespace {

QByteArray ok(const QByteArray &payload = {})
{
    return payload.isEmpty() ? QByteArray("ok") : "ok " + payload;
}

QByteArray err(const QByteArray &reason)
{
    return "err " + reason;
}

QByteArray split_first(const QByteArray &text, QByteArray *rest)
{
    const QByteArray t = text.trimmed();
    const int space = t.indexOf(' ');
    *rest = space < 0 ? QByteArray() : t.mid(space + 1).trimmed();
    return space < 0 ? t : t.left(space);
}

bool parse_on_off(const QByteArray &text, bool *value)
{
    if (text != "on" && text != "off")
        return false;
    *value = text == "on";
    return true;
}

QByteArray on_off(bool value)
{
    return value ? "on" : "off";
}

bool parse_layout(const QByteArray &text, std::array<int, 4> *cells)
{
    const QList<QByteArray> words = text.simplified().split(' ');
    if (words.size() == 1)
        return parse_layout_fragments(words[0], cells);
    std::array<int, 4> result{};
    if (words.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!parse_int(words[i], 1, 16, &result[i]))
            return false;
    }
    *cells = result;
    return true;
}

} // namespace

bool decode_hex(const QByteArray &hex, QByteArray *bytes)
{
    QByteArray digits;
    for (char c : hex) {
        if (c == ' ' || c == '\t')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        digits += c;
    }
    if (digits.size() % 2 != 0)
        return false;
    *bytes = QByteArray::fromHex(digits);
    return true;
}

ControlProtocol::ControlProtocol(KmDevice *device, ReplyShaper *shaper, UsrHandler usr)
    : device_(device), shaper_(shaper), usr_(std::move(usr))
{
}

QByteArray ControlProtocol::handle(const QByteArray &line)
{
    QByteArray args;
    const QByteArray request = split_first(line, &args);
    QByteArray bytes;

    if (request == "ping")
        return ok("pong");
    if (request == "reset") {
        device_->reset();
        shaper_->reset();
        return ok();
    }
    if (request == "clear") {
        device_->clear_records();
        shaper_->clear_record();
        return ok();
    }
    if (request == "raw")
        return ok(device_->raw_record().toHex());
    if (request == "sent")
        return ok(shaper_->sent_record().toHex());
    if (request == "commands") {
        QList<QByteArray> hex;
        for (const QByteArray &command : device_->command_record())
            hex << (command.isEmpty() ? QByteArray("-") : command.toHex());
        return ok(hex.join(' '));
    }
    if (request == "datagrams") {
        QList<QByteArray> hex;
        for (const QByteArray &datagram : device_->datagram_record())
            hex << (datagram.isEmpty() ? QByteArray("-") : datagram.toHex());
        return ok(hex.join(' '));
    }
    if (request == "get")
        return get(args);
    if (request == "set")
        return set(args);
    if (request == "say" || request == "reply") {
        if (args.isEmpty() || !decode_hex(args, &bytes))
            return err("usage: " + request + " <hex>");
        if (request == "say")
            shaper_->send_raw(bytes);
        else
            shaper_->send_reply(bytes);
        return ok();
    }
    if (request == "report")
        return report(args);
    if (request == "fault") {
        QByteArray reason;
        return shaper_->set_fault(args, &reason) ? ok() : err(reason);
    }
    if (request == "faults")
        return ok(shaper_->describe_faults());
    if (request == "usr") {
        if (!usr_)
            return err("no network modules (start km-sim with --usr)");
        return usr_(line.trimmed());
    }
    return err("unknown request '" + request + "'");
}

QByteArray ControlProtocol::get(const QByteArray &args)
{
    const DeviceState &s = device_->state();
    QByteArray rest;
    const QByteArray key = split_first(args, &rest);
    int n = 0;
    if (key == "port_limit")
        return ok(QByteArray::number(s.port_limit));
    if (key == "rolling")
        return ok(on_off(s.cursor_rolling));
    if (key == "mouse_mode")
        return ok(s.relative_mouse ? "relative" : "absolute");
    if (key == "buzzer")
        return ok(on_off(s.buzzer));
    if (key == "km")
        return ok(QByteArray::number(s.km_channel));
    if (key == "usb")
        return ok(QByteArray::number(s.usb_channel));
    if (key == "hotkey")
        return ok(s.hotkey);
    if (key == "layout")
        return ok(layout_fragments(s.layout));
    if (key == "slot" || key == "resolution") {
        if (!parse_int(rest, 1, 4, &n))
            return err("usage: get " + key + " <1..4>");
        return ok(key == "slot" ? slot_text(s.custom[n - 1])
                                : resolution_code(s.resolution[n - 1]));
    }
    return err("unknown key '" + key + "'");
}

QByteArray ControlProtocol::set(const QByteArray &args)
{
    DeviceState &s = device_->state();
    QByteArray value;
    const QByteArray key = split_first(args, &value);
    auto usage = [&](const char *form) {
        return err("usage: set " + key + ' ' + form);
    };
    int n = 0;
    if (key == "port_limit" || key == "km" || key == "usb") {
        if (!parse_int(value, key == "port_limit" ? 2 : 1, 4, &n))
            return usage(key == "port_limit" ? "2..4" : "1..4");
        int *target = key == "port_limit" ? &s.port_limit
                      : key == "km"       ? &s.km_channel
                                          : &s.usb_channel;
        *target = n;
    } else if (key == "rolling") {
        if (!parse_on_off(value, &s.cursor_rolling))
            return usage("on|off");
    } else if (key == "buzzer") {
        if (!parse_on_off(value, &s.buzzer))
            return usage("on|off");
    } else if (key == "mouse_mode") {
        if (value != "absolute" && value != "relative")
            return usage("absolute|relative");
        s.relative_mouse = value == "relative";
    } else if (key == "hotkey") {
        s.hotkey = value;
    } else if (key == "layout") {
        if (!parse_layout(value, &s.layout))
            return usage("<cell1> <cell2> <cell3> <cell4> | FF01B..FF04B..");
    } else if (key == "slot") {
        QByteArray after_slot, after_x, name;
        const QByteArray slot_word = split_first(value, &after_slot);
        const QByteArray x_word = split_first(after_slot, &after_x);
        const QByteArray y_word = split_first(after_x, &name);
        CustomSlot slot{0, 0, name};
        if (!parse_int(slot_word, 1, 4, &n) || !parse_int(x_word, 0, 999, &slot.x) ||
            !parse_int(y_word, 0, 999, &slot.y))
            return usage("<1..4> <x 0..999> <y 0..999> <name>");
        s.custom[n - 1] = slot;
    } else if (key == "resolution") {
        QByteArray code;
        const QByteArray channel = split_first(value, &code);
        const int resolution = code.size() <= 2 ? parse_resolution_code(code) : 0;
        if (!parse_int(channel, 1, 4, &n) || resolution < 1 || resolution > 13)
            return usage("<1..4> <1..9|C1..C4>");
        s.resolution[n - 1] = resolution;
    } else {
        return err("unknown key '" + key + "'");
    }
    return ok();
}

QByteArray ControlProtocol::report(const QByteArray &args)
{
    const QList<QByteArray> words = args.simplified().split(' ');
    int n = 0;
    if (words.size() != 2 || !parse_int(words[1], 1, 4, &n) ||
        (words[0] != "km" && words[0] != "usb" && words[0] != "mode"))
        return err("usage: report km|usb|mode <1..4>");
    DeviceState &s = device_->state();
    if (words[0] != "usb")
        s.km_channel = n;
    if (words[0] != "km")
        s.usb_channel = n;
    const char *form = words[0] == "km" ? "**C" : words[0] == "usb" ? "**U" : "**M";
    shaper_->send_reply(form + QByteArray::number(n) + '\n');
    return ok();
}

} // namespace km_sim
