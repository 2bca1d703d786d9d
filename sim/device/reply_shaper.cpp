#include "device/reply_shaper.h"

#include "device/device_state.h"

#include <algorithm>

namespace km_sim {

namespace {

constexpr int default_flood_ms = 30000;
constexpr quint32 noise_seed = 0x6b6d5349;

QByteArray first_word(const QByteArray &text, QByteArray *rest)
{
    const QByteArray t = text.trimmed();
    const int space = t.indexOf(' ');
    *rest = space < 0 ? QByteArray() : t.mid(space + 1).trimmed();
    return space < 0 ? t : t.left(space);
}

} // namespace

QByteArray drop_lines(const QByteArray &text, const QList<QByteArray> &prefixes)
{
    QByteArray kept;
    for (int at = 0; at < text.size();) {
        int end = text.indexOf('\n', at);
        end = end < 0 ? text.size() : end + 1;
        const QByteArray line = text.mid(at, end - at);
        if (std::none_of(prefixes.begin(), prefixes.end(),
                         [&](const QByteArray &p) { return line.startsWith(p); }))
            kept += line;
        at = end;
    }
    return kept;
}

QByteArray with_crlf(const QByteArray &text)
{
    QByteArray t = text;
    return t.replace("\n", "\r\n");
}

QList<QByteArray> cut_pieces(const QByteArray &bytes, int count)
{
    count = std::max(1, std::min<int>(count, bytes.size()));
    QList<QByteArray> pieces;
    int at = 0;
    for (int i = 0; i < count; ++i) {
        const int end = static_cast<int>(qint64(bytes.size()) * (i + 1) / count);
        pieces << bytes.mid(at, end - at);
        at = end;
    }
    return pieces;
}

ReplyShaper::ReplyShaper(QObject *parent) : QObject(parent), random_(noise_seed)
{
    clock_.start();
    send_timer_.setSingleShot(true);
    connect(&send_timer_, &QTimer::timeout, this, &ReplyShaper::pump);
    flood_timer_.setInterval(20);
    connect(&flood_timer_, &QTimer::timeout, this, &ReplyShaper::flood_tick);
    join_timer_.setSingleShot(true);
    connect(&join_timer_, &QTimer::timeout, this, &ReplyShaper::flush_joined);
}

void ReplyShaper::send_reply(const QByteArray &text)
{
    if (silent_)
        return;
    QByteArray bytes = missing_.isEmpty() ? text : drop_lines(text, missing_);
    if (crlf_)
        bytes = with_crlf(bytes);
    if (garbage_ != Garbage::none)
        bytes = add_garbage(bytes);
    if (bytes.isEmpty())
        return;

    qint64 due = clock_.elapsed() + delay_ms_;
    if (!queue_.empty())
        due = std::max(due, queue_.back().due_ms);
    for (const QByteArray &piece : cut_pieces(bytes, split_pieces_)) {
        queue_.push_back(Piece{piece, due});
        due += split_gap_ms_;
    }
    pump();
}

void ReplyShaper::send_raw(const QByteArray &bytes)
{
    emit_chunk(bytes, true);
}

void ReplyShaper::pump()
{
    while (!queue_.empty() && queue_.front().due_ms <= clock_.elapsed()) {
        const QByteArray bytes = queue_.front().bytes;
        queue_.pop_front();
        emit_chunk(bytes, true, true);
    }
    if (!queue_.empty())
        send_timer_.start(int(std::max<qint64>(0, queue_.front().due_ms - clock_.elapsed())));
}

void ReplyShaper::emit_chunk(const QByteArray &chunk, bool record, bool joinable)
{
    if (record)
        sent_ += chunk;
    if (join_ms_ > 0 && joinable) {
        joined_ += chunk;
        if (!join_timer_.isActive())
            join_timer_.start(join_ms_);
        return;
    }
    emit output(chunk);
}

void ReplyShaper::flush_joined()
{
    const QByteArray chunk = joined_;
    joined_.clear();
    if (!chunk.isEmpty())
        emit output(chunk);
}

// Noise never holds printable ASCII, CR or LF, so it cannot forge a key or end a line; it always
// holds bytes that are invalid UTF-8 (a stray continuation byte, 0xFF) and, unless told otherwise,
// a zero byte.
QByteArray ReplyShaper::garbage_run()
{
    QByteArray run;
    const int length = 2 + int(random_.bounded(8));
    for (int i = 0; i < length; ++i) {
        const quint32 r = random_.bounded(0x80 + 0x1e);
        char c = r < 0x80 ? char(0x80 + r) : char(r - 0x80 + 1);
        if (c == '\n' || c == '\r')
            c = char(0x01);
        run += c;
    }
    run.insert(int(random_.bounded(run.size() + 1)), char(0xff));
    if (garbage_nul_)
        run.insert(int(random_.bounded(run.size() + 1)), char(0x00));
    return run;
}

QByteArray ReplyShaper::add_garbage(const QByteArray &text)
{
    if (garbage_ == Garbage::before)
        return garbage_run() + text;
    QByteArray mixed = garbage_run();
    for (char c : text) {
        mixed += c;
        if (c == '\n')
            mixed += garbage_run();
    }
    return mixed;
}

void ReplyShaper::flood_tick()
{
    const qint64 elapsed = flood_clock_.elapsed();
    if (elapsed >= flood_ms_) {
        clear_fault("flood");
        return;
    }
    const qint64 owed = qint64(flood_bps_) * elapsed / 1000 - flood_sent_;
    if (owed <= 0)
        return;
    QByteArray chunk = flood_rest_;
    while (chunk.size() < owed)
        chunk += "noise " + QByteArray::number(++flood_line_).rightJustified(8, '0') +
                 " abcdefghijklmnopqrstuvwxyz\n";
    flood_rest_ = chunk.mid(int(owed));
    chunk.truncate(int(owed));
    flood_sent_ += chunk.size();
    emit_chunk(chunk, false);
}

bool ReplyShaper::set_fault(const QByteArray &fault, QByteArray *error)
{
    QByteArray rest;
    const QByteArray name = first_word(fault, &rest);
    const QList<QByteArray> args =
        rest.isEmpty() ? QList<QByteArray>() : rest.simplified().split(' ');
    auto bad = [&](const char *usage) {
        *error = "usage: fault " + QByteArray(usage);
        return false;
    };
    int a = 0, b = 0;
    if (name == "off") {
        static const QList<QByteArray> names = {"split",   "delay", "silent", "garbage",
                                                "missing", "crlf",  "flood",  "join"};
        if (args.size() > 1 || (args.size() == 1 && !names.contains(args[0])))
            return bad("off [split|delay|silent|garbage|missing|crlf|flood|join]");
        clear_fault(args.value(0));
    } else if (name == "split") {
        if (args.size() != 2 || !parse_int(args[0], 1, 100000, &a) ||
            !parse_int(args[1], 0, 600000, &b))
            return bad("split <pieces> <gap_ms>");
        split_pieces_ = a;
        split_gap_ms_ = b;
    } else if (name == "delay") {
        if (args.size() != 1 || !parse_int(args[0], 0, 600000, &a))
            return bad("delay <ms>");
        delay_ms_ = a;
    } else if (name == "silent") {
        if (!args.isEmpty())
            return bad("silent");
        silent_ = true;
    } else if (name == "garbage") {
        Garbage where = Garbage::before;
        bool nul = true;
        for (const QByteArray &arg : args) {
            if (arg == "before" || arg == "lines")
                where = arg == "lines" ? Garbage::lines : Garbage::before;
            else if (arg == "nul" || arg == "nonul")
                nul = arg == "nul";
            else
                return bad("garbage [before|lines] [nul|nonul]");
        }
        garbage_ = where;
        garbage_nul_ = nul;
        random_.seed(noise_seed);
    } else if (name == "flood") {
        b = default_flood_ms;
        if (args.isEmpty() || args.size() > 2 || !parse_int(args[0], 1, 100000000, &a) ||
            (args.size() == 2 && !parse_int(args[1], 1, 3600000, &b)))
            return bad("flood <bytes_per_second> [ms]");
        flood_bps_ = a;
        flood_ms_ = b;
        flood_sent_ = 0;
        flood_rest_.clear();
        flood_clock_.start();
        flood_timer_.start();
    } else if (name == "missing") {
        if (rest.isEmpty())
            return bad("missing <line start>");
        missing_ << rest;
    } else if (name == "join") {
        if (args.size() != 1 || !parse_int(args[0], 1, 600000, &a))
            return bad("join <ms>");
        join_ms_ = a;
    } else if (name == "crlf") {
        if (args.size() != 1 || (args[0] != "on" && args[0] != "off"))
            return bad("crlf on|off");
        crlf_ = args[0] == "on";
    } else {
        *error = "unknown fault '" + name + "'";
        return false;
    }
    return true;
}

void ReplyShaper::clear_fault(const QByteArray &name)
{
    const bool all = name.isEmpty();
    if (all || name == "split")
        split_pieces_ = split_gap_ms_ = 0;
    if (all || name == "delay")
        delay_ms_ = 0;
    if (all || name == "silent")
        silent_ = false;
    if (all || name == "garbage")
        garbage_ = Garbage::none;
    if (all || name == "missing")
        missing_.clear();
    if (all || name == "crlf")
        crlf_ = false;
    if (all || name == "flood") {
        flood_bps_ = 0;
        flood_timer_.stop();
    }
    if (all || name == "join") {
        join_ms_ = 0;
        join_timer_.stop();
        flush_joined();
    }
}

QByteArray ReplyShaper::describe_faults() const
{
    QList<QByteArray> parts;
    if (split_pieces_ > 0)
        parts << "split " + QByteArray::number(split_pieces_) + ' ' +
                     QByteArray::number(split_gap_ms_);
    if (delay_ms_ > 0)
        parts << "delay " + QByteArray::number(delay_ms_);
    if (silent_)
        parts << "silent";
    if (garbage_ != Garbage::none)
        parts << QByteArray("garbage ") + (garbage_ == Garbage::lines ? "lines" : "before") +
                     (garbage_nul_ ? " nul" : " nonul");
    if (flood_bps_ > 0)
        parts << "flood " + QByteArray::number(flood_bps_) + ' ' + QByteArray::number(flood_ms_);
    for (const QByteArray &key : missing_)
        parts << "missing " + key;
    if (crlf_)
        parts << "crlf on";
    if (join_ms_ > 0)
        parts << "join " + QByteArray::number(join_ms_);
    return parts.isEmpty() ? QByteArray("none") : parts.join("; ");
}

void ReplyShaper::reset()
{
    joined_.clear();
    clear_fault({});
    queue_.clear();
    send_timer_.stop();
    sent_.clear();
}

} // namespace km_sim
