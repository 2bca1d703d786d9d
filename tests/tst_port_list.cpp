// The serial port list follows the hardware, and a port that cannot be opened or stops says
// why. Ports are made to appear and disappear in a private mount namespace: the system's tty
// class folder is replaced by one the test fills, with real sysfs device folders behind each
// entry, and a pseudo-terminal mounted over each new port's device file.
#include "link/port_failure.h"
#include "log/event_log.h"
#include "support/sample_replies.h"
#include "support/serial_session.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <linux/capability.h>
#include <pty.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

namespace {

const QString tty_class = QStringLiteral("/sys/class/tty");

bool fail(const char *what)
{
    qWarning("%s: %s", what, std::strerror(errno));
    return false;
}

// Turns the override of file permissions on or off for this thread, so that a permission
// check fails as it does for a user outside the dialout group.
bool set_permission_override(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return fail("capget");
    const unsigned bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    if (on)
        data[0].effective |= bits & data[0].permitted;
    else
        data[0].effective &= ~bits;
    return syscall(SYS_capset, &header, data) == 0 || fail("capset");
}

// The ports the system lists, as the test makes them.
class FakePorts
{
public:
    // Keeps the port the simulator sits on; the virtual consoles' sysfs folders (named tty0 ...
    // tty63) are mounted under that port's folder, so that they count as ports with a parent
    // device.
    bool set_up(const QString &first_port)
    {
        const QString name = QFileInfo(first_port).fileName();
        const QString real = QFileInfo(tty_class + QLatin1Char('/') + name).canonicalFilePath();
        pool = real + QStringLiteral("/power");
        if (real.isEmpty() || !QFileInfo(pool).isDir())
            return fail("no sysfs folder for the first port");
        if (unshare(CLONE_NEWNS) != 0)
            return fail("unshare");
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return fail("private mounts");
        if (mount("none", "/sys/class/tty", "tmpfs", 0, nullptr) != 0)
            return fail("tmpfs over the tty class");
        if (mount("/sys/devices/virtual/tty", pool.toLocal8Bit().constData(), nullptr, MS_BIND,
                  nullptr) != 0)
            return fail("bind of the virtual ttys");
        return link(name, real);
    }

    // tty<n> appears, with a pseudo-terminal behind its device file (never the real console).
    bool add(int n, mode_t mode = 0620)
    {
        const QString name = QStringLiteral("tty%1").arg(n);
        int master = -1;
        int slave = -1;
        char path[128];
        if (openpty(&master, &slave, path, nullptr, nullptr) != 0)
            return fail("openpty");
        ::close(slave);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        chmod(path, mode);
        const QByteArray device = ("/dev/" + name).toLocal8Bit();
        struct stat pty_stat = {};
        struct stat device_stat = {};
        if (mount(path, device.constData(), nullptr, MS_BIND, nullptr) != 0 ||
            stat(path, &pty_stat) != 0 || stat(device.constData(), &device_stat) != 0 ||
            pty_stat.st_rdev != device_stat.st_rdev) {
            ::close(master);
            return fail("pseudo-terminal over the device file");
        }
        masters[n] = master;
        return link(name, pool + QLatin1Char('/') + name);
    }

    // tty<n> is no longer listed; its pseudo-terminal stays until hang_up.
    bool remove(int n)
    {
        return QFile::remove(QStringLiteral("%1/tty%2").arg(tty_class).arg(n)) ||
               fail("removing the class entry");
    }

    // What the program wrote to tty<n> so far (the terminal's other side, read here).
    QByteArray written(int n)
    {
        QByteArray bytes;
        char buffer[256];
        for (ssize_t got;
             masters.count(n) && (got = ::read(masters[n], buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, int(got));
        return bytes;
    }
    // Bytes to the program on tty<n>, as a device behind it sends them.
    bool answer(int n, const std::string &bytes)
    {
        return masters.count(n) &&
               ::write(masters[n], bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }

    // Closes the terminal's other side, as unplugging an adapter does.
    void hang_up(int n)
    {
        if (masters.count(n)) {
            ::close(masters[n]);
            masters.erase(n);
        }
        umount2(QStringLiteral("/dev/tty%1").arg(n).toLocal8Bit().constData(), MNT_DETACH);
    }

private:
    static bool link(const QString &name, const QString &target)
    {
        return QFile::link(target, tty_class + QLatin1Char('/') + name) || fail("class entry");
    }

    QString pool;
    std::map<int, int> masters;
};

QStringList items(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

QStringList log_lines()
{
    QFile log(QString::fromStdString(log_file_path()));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The items a combo box's drop-down shows at the moment it appears.
class ShownItems : public QObject
{
public:
    explicit ShownItems(QComboBox *list) : list(list)
    {
        list->view()->window()->installEventFilter(this);
    }
    QStringList items_shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            items_shown = items(list);
        return QObject::eventFilter(watched, event);
    }

private:
    QComboBox *list;
};

QString accessible_name(QWidget *w)
{
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
}

} // namespace

class tst_port_list : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void failure_reasons_data();
    void failure_reasons();
    void a_port_plugged_in_is_listed_when_the_list_opens();
    void the_open_port_unplugged_shows_not_connected_data();
    void the_open_port_unplugged_shows_not_connected();
    void a_port_that_cannot_be_opened_says_why_data();
    void a_port_that_cannot_be_opened_says_why();

private:
    // Opens and closes the list as the user does; returns the items the drop-down showed.
    QStringList open_list()
    {
        QComboBox *list = session->view().combo("comboBox_SelectPort");
        ShownItems shown(list);
        list->showPopup();
        list->hidePopup();
        return shown.items_shown;
    }
    void choose(const QString &port)
    {
        QComboBox *list = session->view().combo("comboBox_SelectPort");
        list->setCurrentIndex(list->findText(port));
    }

    FakePorts ports;
    QString first_port;
    std::unique_ptr<SerialSession> session;
};

void tst_port_list::initTestCase()
{
    if (qEnvironmentVariable("KM_ISOLATED") != QLatin1String("1"))
        QFAIL("must run inside scripts/ns-run");
    QVERIFY(ports.set_up(qEnvironmentVariable("KM_SERIAL_PORT")));
    first_port = QFileInfo(qEnvironmentVariable("KM_SERIAL_PORT")).fileName();
    // As the program's main() does, before the window.
    QCOMPARE(open_log(), 1);
    session = std::make_unique<SerialSession>();
    QVERIFY(session->start());
}

void tst_port_list::cleanupTestCase()
{
    session.reset();
}

// Each test starts connected to the simulator on the first port.
void tst_port_list::init()
{
    QComboBox *list = session->view().combo("comboBox_SelectPort");
    if (list->currentText() != first_port) {
        open_list();
        choose(first_port);
    }
    QVERIFY(session->wait_until_live());
    session->forget_commands();
}

void tst_port_list::failure_reasons_data()
{
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("error_string");
    QTest::addColumn<QString>("reason");

    QTest::newRow("unnamed error: the toolkit's text")
        << QSerialPort::OpenError << false << "Input/output error"
        << "Input/output error";
    QTest::newRow("unnamed error, empty text")
        << QSerialPort::OpenError << false << QString() << "unknown error";
    QTest::newRow("unknown error, empty text")
        << QSerialPort::UnknownError << false << QString() << "unknown error";
    QTest::newRow("vanished") << QSerialPort::DeviceNotFoundError << false << "No such file"
                              << "the port does not exist (unplugged?)";
    QTest::newRow("stopped") << QSerialPort::ResourceError << false << "Input/output error"
                             << "the port stopped working (unplugged?)";
    QTest::newRow("lock held elsewhere")
        << QSerialPort::PermissionError << true << "Permission denied"
        << "the port is in use by another program";
}

void tst_port_list::failure_reasons()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(bool, busy);
    QFETCH(QString, error_string);
    QFETCH(QString, reason);
    QCOMPARE(port_failure_reason(error, busy, error_string), reason);
}

void tst_port_list::a_port_plugged_in_is_listed_when_the_list_opens()
{
    QComboBox *list = session->view().combo("comboBox_SelectPort");
    QCOMPARE(items(list), QStringList{first_port});
    QSignalSpy changes(list, &QComboBox::currentIndexChanged);

    QVERIFY(ports.add(7));
    QCOMPARE(items(list), QStringList{first_port}); // nothing looks until the list opens
    // The drop-down already shows the new port when it appears.
    QCOMPARE(open_list(), (QStringList{first_port, QStringLiteral("tty7")}));
    QCOMPARE(items(list), (QStringList{first_port, QStringLiteral("tty7")}));
    QCOMPARE(list->currentText(), first_port);

    QVERIFY(ports.remove(7));
    open_list();
    QCOMPARE(items(list), QStringList{first_port});
    QCOMPARE(list->currentText(), first_port);

    // The selection and the link stay as they were, and the device heard nothing.
    QCOMPARE(changes.count(), 0);
    QVERIFY(session->view().indicator_green());
    QVERIFY(!session->sim.wait_for_commands(1, 300));
    ports.hang_up(7);
}

void tst_port_list::the_open_port_unplugged_shows_not_connected_data()
{
    QTest::addColumn<bool>("hang_up");
    QTest::addColumn<QString>("reason");
    QTest::newRow("adapter unplugged while the port is open") << true << "the port stopped working";
    QTest::newRow("port gone when the list opens") << false << "the port is no longer there";
}

void tst_port_list::the_open_port_unplugged_shows_not_connected()
{
    QFETCH(bool, hang_up);
    QFETCH(QString, reason);
    const WindowView view = session->view();
    QComboBox *list = view.combo("comboBox_SelectPort");
    QPushButton *indicator = view.button("pushButton_Connection_Indicator");

    QVERIFY(ports.add(8));
    open_list();
    choose(QStringLiteral("tty8"));
    // The port opened: the queries arrive on it, and the device there answers.
    QByteArray queries;
    QTRY_VERIFY((queries += ports.written(8)).contains("//rl\r//??\r//BP\r"));
    QVERIFY(ports.answer(8, typical_settings + typical_status + typical_layout));
    QTRY_VERIFY(view.indicator_green());
    const int lines_before = int(log_lines().size());

    QVERIFY(ports.remove(8));
    if (hang_up) {
        ports.hang_up(8);
        QTRY_VERIFY(!view.indicator_green());
    } else {
        open_list();
        QVERIFY(!view.indicator_green());
        QCOMPARE(items(list), QStringList{first_port});
        QCOMPARE(list->currentIndex(), -1);
        ports.hang_up(8);
    }
    QCOMPARE(accessible_name(indicator), QStringLiteral("Not connected"));
    QVERIFY(indicator->styleSheet().contains(QLatin1String("red")));
    QVERIFY(indicator->toolTip().startsWith(QLatin1String("Not connected\n")));
    QVERIFY2(indicator->toolTip().contains(reason), qPrintable(indicator->toolTip()));
    QVERIFY(!view.button("pushButton_Refresh")->isEnabled());
    const QStringList added = log_lines().mid(lines_before);
    QCOMPARE(added.size(), 1);
    QVERIFY2(added[0].startsWith(QStringLiteral("Serial port tty8: ") + reason),
             qPrintable(added[0]));
    QVERIFY(session->driver.messages().isEmpty());
}

void tst_port_list::a_port_that_cannot_be_opened_says_why_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("permission denied") << "permission"
                                       << "permission denied (the user must be "
                                          "a member of the dialout group";
    QTest::newRow("in use by another program") << "busy"
                                               << "the port is in use by another program";
    QTest::newRow("vanished from a stale list") << "vanished"
                                                << "the port does not exist";
}

void tst_port_list::a_port_that_cannot_be_opened_says_why()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    const WindowView view = session->view();
    QPushButton *indicator = view.button("pushButton_Connection_Indicator");
    const int lines_before = int(log_lines().size());

    QString port = QStringLiteral("tty9");
    QSerialPort holder(port);
    if (fault == QLatin1String("vanished")) {
        // Listed when the list opened, gone by the time it is chosen.
        port = QStringLiteral("ttyKM_GONE");
        QVERIFY(!QFile::exists(QStringLiteral("/dev/") + port));
        view.combo("comboBox_SelectPort")->addItem(port);
        choose(port);
    } else {
        QVERIFY(ports.add(9, fault == QLatin1String("permission") ? 0 : 0620));
        open_list();
        if (fault == QLatin1String("busy"))
            QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));
        else
            QVERIFY(set_permission_override(false));
        choose(port);
        QVERIFY(set_permission_override(true));
    }

    const QStringList added = log_lines().mid(lines_before);
    QCOMPARE(added.size(), 1);
    QVERIFY2(added[0].startsWith(QStringLiteral("Serial port %1: %2").arg(port, reason)),
             qPrintable(added[0]));
    QCOMPARE(accessible_name(indicator), QStringLiteral("Not connected"));
    QVERIFY2(indicator->toolTip().contains(port + QStringLiteral(": ") + reason),
             qPrintable(indicator->toolTip()));
    QVERIFY(session->driver.messages().isEmpty());

    holder.close();
    if (fault != QLatin1String("vanished")) {
        QVERIFY(ports.remove(9));
        ports.hang_up(9);
    }
    // A port that then opens clears the reason.
    open_list();
    choose(first_port);
    QCOMPARE(indicator->toolTip(), QStringLiteral("Not connected"));
    QVERIFY(session->wait_until_live());
    QCOMPARE(indicator->toolTip(), QStringLiteral("Connected"));
}

QTEST_MAIN(tst_port_list)
#include "tst_port_list.moc"
