// The device's end of the serial line: the master side of a pseudo-terminal the simulator opens
// itself, or a terminal device given by path (for instance one end of a pty pair).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

namespace km_sim {

class PtyPort : public QObject
{
    Q_OBJECT

public:
    explicit PtyPort(QObject *parent = nullptr);
    ~PtyPort() override;

    // A new pseudo-terminal; path() is then its slave, which the program opens.
    bool open_own(QString *error);
    // An existing pseudo-terminal slave (real serial devices are refused).
    bool open_path(const QString &path, QString *error);

    QString path() const { return path_; }

    // Closes the pseudo-terminal, as unplugging the line does (the program's end reports an
    // error), and opens a new one in its place; path() is then the new slave. Own ptys only.
    bool hang_up(QString *error);

    // Written only while the far end is open, as a real line loses what nobody listens to;
    // otherwise a program opening the port later would read stale replies.
    void write(const QByteArray &bytes);

signals:
    void received(const QByteArray &bytes);

private:
    bool start(int fd, QString *error);
    bool peer_gone() const;
    void on_readable();
    void on_writable();
    void poll_for_peer();

    int fd_ = -1;
    bool own_ = false;
    QString path_;
    QSocketNotifier *read_notifier_ = nullptr;
    QSocketNotifier *write_notifier_ = nullptr;
    QByteArray unwritten_;
    QTimer peer_timer_;
};

} // namespace km_sim
