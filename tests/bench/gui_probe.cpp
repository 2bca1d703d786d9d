// A benchmark probe, preloaded (LD_PRELOAD) into the program or the baseline: it watches the
// real windows and acts on them as a user would, by object name, and notes what it saw.
//
// KM_PROBE=shown    after the first dialog has been painted: note the time and the peak
//                   memory, end the process at once
// KM_PROBE=session  RS232 and Continue in the method dialog; once the device is live, every
//                   page, one settings change, then close the main window (a normal quit)
// KM_PROBE=idle     as session up to the live device, then nothing more until SIGTERM, which
//                   closes the main window (a normal quit)
//
// Notes are lines appended to the file KM_PROBE_OUT. KM_BENCH_T0_NS is the start time the
// runner took just before it started the process (CLOCK_MONOTONIC, ns).
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace {

qint64 monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

QByteArray memory_kb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "0";
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).simplified().split(' ').value(0);
    }
    return "0";
}

QByteArray peak_memory_kb()
{
    return memory_kb("VmHWM");
}

// The resident memory by kind: heap and other private memory, mapped files, shared memory.
QByteArray memory_kinds()
{
    return "anon_kb " + memory_kb("RssAnon") + " file_kb " + memory_kb("RssFile") + " shmem_kb " +
           memory_kb("RssShmem");
}

void note(const QByteArray &line)
{
    QFile out(qEnvironmentVariable("KM_PROBE_OUT"));
    if (out.open(QIODevice::Append))
        out.write(line + '\n');
}

QWidget *main_window()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(w))
            return w;
    }
    return nullptr;
}

int term_pipe[2] = {-1, -1};
double app_ready_ms = 0; // from the start to the application object

void on_term_signal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(term_pipe[1], &byte, 1);
}

// SIGTERM closes the main window from the event loop; nothing polls while waiting for it.
void close_main_window_on_term()
{
    if (::pipe(term_pipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(term_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
        notifier->setEnabled(false);
        if (QWidget *window = main_window())
            window->close();
        else
            QCoreApplication::quit();
    });
    struct sigaction action
    {
    };
    action.sa_handler = on_term_signal;
    sigaction(SIGTERM, &action, nullptr);
}

template <typename T> T *find(QWidget *root, const char *name)
{
    return root ? root->findChild<T *>(QLatin1String(name)) : nullptr;
}

class Probe : public QObject
{
public:
    explicit Probe(QByteArray mode) : mode_(std::move(mode)) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !widget->isWindow() || !qobject_cast<QDialog *>(widget))
            return false;
        if (mode_ == "shown" && event->type() == QEvent::Paint && !noted_) {
            noted_ = true;
            // After this paint and the flush to the screen that follows it.
            QTimer::singleShot(0, [] {
                const qint64 t0 = qEnvironmentVariable("KM_BENCH_T0_NS").toLongLong();
                note("shown_ms " + QByteArray::number((monotonic_ns() - t0) / 1e6, 'f', 2) +
                     " app_ms " + QByteArray::number(app_ready_ms, 'f', 2) + " peak_kb " +
                     peak_memory_kb() + ' ' + memory_kinds());
                _exit(0);
            });
        }
        if (mode_ != "shown" && event->type() == QEvent::Show && !chosen_ &&
            widget->inherits("Select_connection_method_Dialog")) {
            chosen_ = true;
            QTimer::singleShot(0, widget, [widget, this] {
                find<QAbstractButton>(widget, "radioButton_RS232")->click();
                find<QAbstractButton>(widget, "pushButton_continue")->click();
                wait_until_live();
            });
        }
        return false;
    }

private:
    void wait_until_live()
    {
        QWidget *window = main_window();
        QComboBox *mode = find<QComboBox>(window, "comboBox_Select_Display_Mode");
        if (!mode || !mode->isEnabled()) {
            if (++polls_ > 1000) {
                note("error: the device did not become live");
                _exit(3);
            }
            QTimer::singleShot(20, [this] { wait_until_live(); });
            return;
        }
        note("live peak_kb " + peak_memory_kb() + ' ' + memory_kinds());
        if (mode_ == "session")
            QTimer::singleShot(300, [this] { run_session(0); });
        else
            close_main_window_on_term();
    }

    void run_session(int step)
    {
        QWidget *window = main_window();
        static const char *const pages[] = {"pushButton_Mouse_Speed_Settings",
                                            "TopologyAndDisplayBtn", "ConfigurationBtn"};
        if (step < 3) {
            find<QAbstractButton>(window, pages[step])->click();
        } else if (step == 3) {
            QComboBox *mode = find<QComboBox>(window, "comboBox_Select_Display_Mode");
            mode->setCurrentIndex(mode->currentIndex() == 0 ? 1 : 0);
        } else {
            note("quit peak_kb " + peak_memory_kb() + ' ' + memory_kinds());
            window->close();
            return;
        }
        QTimer::singleShot(300, [this, step] { run_session(step + 1); });
    }

    QByteArray mode_;
    bool noted_ = false;
    bool chosen_ = false;
    int polls_ = 0;
};

void install_probe()
{
    const QByteArray mode = qgetenv("KM_PROBE");
    if (mode.isEmpty())
        return;
    app_ready_ms = (monotonic_ns() - qEnvironmentVariable("KM_BENCH_T0_NS").toLongLong()) / 1e6;
    auto *probe = new Probe(mode);
    probe->moveToThread(QCoreApplication::instance()->thread());
    QCoreApplication::instance()->installEventFilter(probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install_probe)
