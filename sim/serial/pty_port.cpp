#include "serial/pty_port.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace km_sim {

namespace {

constexpr int peer_poll_ms = 20;
constexpr int max_unwritten = 1 << 20;

QString errno_text(const char *what)
{
    return QString::fromLatin1(what) + ": " + QString::fromLocal8Bit(std::strerror(errno));
}

// Raw, 115200 8N1: no echo and no line editing, so every byte passes unchanged both ways.
bool make_raw(int fd)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&t, B115200);
    ::cfsetospeed(&t, B115200);
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

// Unix98 pty slaves use majors 136..143.
bool is_pty_slave(const struct stat &st)
{
    return S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

} // namespace

PtyPort::PtyPort(QObject *parent) : QObject(parent)
{
    peer_timer_.setInterval(peer_poll_ms);
    connect(&peer_timer_, &QTimer::timeout, this, &PtyPort::poll_for_peer);
}

PtyPort::~PtyPort()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool PtyPort::open_own(QString *error)
{
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0) {
        *error = errno_text("posix_openpt");
        return false;
    }
    char name[128];
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
        *error = errno_text("pty setup");
        ::close(fd);
        return false;
    }
    // A new slave echoes and edits lines; its settings outlive this descriptor, so set them once
    // before anybody else opens it.
    const int slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0 || !make_raw(slave)) {
        *error = errno_text("pty slave settings");
        if (slave >= 0)
            ::close(slave);
        ::close(fd);
        return false;
    }
    ::close(slave);
    own_ = true;
    path_ = QString::fromLocal8Bit(name);
    return start(fd, error);
}

bool PtyPort::hang_up(QString *error)
{
    if (!own_) {
        *error = QStringLiteral("only a pseudo-terminal of its own can be hung up");
        return false;
    }
    peer_timer_.stop();
    delete read_notifier_;
    delete write_notifier_;
    read_notifier_ = write_notifier_ = nullptr;
    unwritten_.clear();
    ::close(fd_);
    fd_ = -1;
    return open_own(error);
}

bool PtyPort::open_path(const QString &path, QString *error)
{
    const QByteArray name = path.toLocal8Bit();
    struct stat st
    {
    };
    if (::stat(name.constData(), &st) != 0) {
        *error = errno_text(name.constData());
        return false;
    }
    if (!is_pty_slave(st)) {
        *error = path + ": not a pseudo-terminal; refusing to drive a real serial device";
        return false;
    }
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY);
    if (fd < 0 || !make_raw(fd)) {
        *error = errno_text(name.constData());
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    own_ = false;
    path_ = path;
    return start(fd, error);
}

bool PtyPort::start(int fd, QString *error)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        *error = errno_text("fcntl");
        ::close(fd);
        return false;
    }
    fd_ = fd;
    read_notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(read_notifier_, &QSocketNotifier::activated, this, &PtyPort::on_readable);
    write_notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    write_notifier_->setEnabled(false);
    connect(write_notifier_, &QSocketNotifier::activated, this, &PtyPort::on_writable);
    if (peer_gone()) {
        read_notifier_->setEnabled(false);
        peer_timer_.start();
    }
    return true;
}

// With nobody on the other end a pty reports hang-up for good, which would make the read
// notifier fire without end; so the notifier rests and a timer looks for the next opener.
bool PtyPort::peer_gone() const
{
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP);
}

void PtyPort::poll_for_peer()
{
    if (peer_gone())
        return;
    peer_timer_.stop();
    read_notifier_->setEnabled(true);
}

void PtyPort::on_readable()
{
    QByteArray bytes;
    bool hung_up = false;
    for (;;) {
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        hung_up = n == 0 || errno != EAGAIN;
        break;
    }
    if (hung_up) {
        read_notifier_->setEnabled(false);
        write_notifier_->setEnabled(false);
        unwritten_.clear();
        peer_timer_.start();
    }
    if (!bytes.isEmpty())
        emit received(bytes);
}

void PtyPort::write(const QByteArray &bytes)
{
    if (fd_ < 0 || bytes.isEmpty() || peer_gone())
        return;
    if (!unwritten_.isEmpty()) {
        if (unwritten_.size() + bytes.size() <= max_unwritten)
            unwritten_ += bytes;
        return;
    }
    const ssize_t n = ::write(fd_, bytes.constData(), size_t(bytes.size()));
    if (n == bytes.size())
        return;
    if (n < 0 && errno != EAGAIN && errno != EINTR)
        return;
    unwritten_ = bytes.mid(n < 0 ? 0 : int(n));
    write_notifier_->setEnabled(true);
}

void PtyPort::on_writable()
{
    const ssize_t n = ::write(fd_, unwritten_.constData(), size_t(unwritten_.size()));
    if (n > 0)
        unwritten_.remove(0, int(n));
    else if (n < 0 && errno != EAGAIN && errno != EINTR)
        unwritten_.clear();
    if (unwritten_.isEmpty())
        write_notifier_->setEnabled(false);
}

} // namespace km_sim
