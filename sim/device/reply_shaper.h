// Turns the device's reply texts into what goes on the line: the line ends, and the faults a test
// asks for (replies in pieces, late, not at all, with noise, with lines missing, or a flood).
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include <deque>

namespace km_sim {

// Drops every line that begins with one of the prefixes (a line keeps its "\n").
QByteArray drop_lines(const QByteArray &text, const QList<QByteArray> &prefixes);
// "\n" -> "\r\n".
QByteArray with_crlf(const QByteArray &text);
// Cuts bytes into at most `count` pieces of nearly equal size, none empty.
QList<QByteArray> cut_pieces(const QByteArray &bytes, int count);

class ReplyShaper : public QObject
{
    Q_OBJECT

public:
    explicit ReplyShaper(QObject *parent = nullptr);

    // A reply text with "\n" line ends, subject to every fault.
    void send_reply(const QByteArray &text);
    // Bytes exactly as given and at once, whatever the faults.
    void send_raw(const QByteArray &bytes);

    // fault: a fault name and its arguments, e.g. "split 3 50", "missing Buzzer:", "off",
    // "off delay". False with a reason when it is not understood.
    bool set_fault(const QByteArray &fault, QByteArray *error);
    QByteArray describe_faults() const;

    // Bytes given to output() since the last clear, flood text excepted.
    const QByteArray &sent_record() const { return sent_; }
    void clear_record() { sent_.clear(); }
    // No faults, nothing pending, empty record.
    void reset();

signals:
    void output(const QByteArray &chunk);

private:
    struct Piece
    {
        QByteArray bytes;
        qint64 due_ms;
    };
    enum class Garbage { none, before, lines };

    void clear_fault(const QByteArray &name);
    QByteArray garbage_run();
    QByteArray add_garbage(const QByteArray &text);
    void pump();
    // Replies (joinable) are held back while the join fault is on; raw bytes never are.
    void emit_chunk(const QByteArray &chunk, bool record, bool joinable = false);
    void flood_tick();
    void flush_joined();

    int split_pieces_ = 0;
    int split_gap_ms_ = 0;
    int delay_ms_ = 0;
    bool silent_ = false;
    Garbage garbage_ = Garbage::none;
    bool garbage_nul_ = true;
    QList<QByteArray> missing_;
    bool crlf_ = false;
    int flood_bps_ = 0;
    int flood_ms_ = 0;
    int join_ms_ = 0;

    QRandomGenerator random_;
    QElapsedTimer clock_;
    std::deque<Piece> queue_;
    QTimer send_timer_;
    QTimer flood_timer_;
    QTimer join_timer_;
    QByteArray joined_; // output held back by the join fault
    QElapsedTimer flood_clock_;
    qint64 flood_sent_ = 0;
    qint64 flood_line_ = 0;
    QByteArray flood_rest_;
    QByteArray sent_;
};

} // namespace km_sim
