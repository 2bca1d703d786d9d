// A benchmark probe, preloaded (LD_PRELOAD) into the program or the baseline: it watches the
// real windows and acts on them as a user would, by object name, and notes what it saw.
//
// KM_PROBE=shown    after the first dialog has been painted: note the time and the peak
//                   memory, end the process at once
// KM_PROBE=startup  a user's shortest run: once the first dialog has been painted it is closed
//                   (the program's method dialog with its close button, the baseline's with
//                   its button); once a main window has been painted it is closed too
// KM_PROBE=session  RS232 and Continue in the method dialog; once the device is live, every
//                   page, one settings change, then close the main window (a normal quit)
// KM_PROBE=idle     as session up to the live device, then nothing more until SIGTERM, which
//                   closes the main window (a normal quit)
// KM_PROBE=shots    screenshots (grabbed from the screen) of every dialog and page on the way
//                   through the wizard, into the folder KM_PROBE_SHOTS; KM_PROBE_METHOD serial
//                   (the three pages) or network (the module dialogs, the last module of the
//                   list, the main window, the admin settings); a message box that appears is saved
//                   and noted too; KM_PROBE_SCREEN=1 adds a shot of the whole screen for each
// KM_PROBE=stalls   the network wizard against the simulated modules (discovery, Refresh, a
//                   refused and an accepted login, the IP settings read, a static IP change,
//                   Connect, an Admin Settings name change) with a 10 ms timer on the event
//                   loop; notes the largest gap between two of its ticks in each step
//
// Notes are lines appended to the file KM_PROBE_OUT. KM_BENCH_T0_NS is the start time the
// runner took just before it started the process (CLOCK_MONOTONIC, ns).
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <map>
#include <set>

#include <time.h>
#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif

namespace {

// How long the stall run takes to answer the method dialog, as a person reading it would.
constexpr int user_pause_ms = 500;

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

double app_ready_ms = 0; // from the start to the application object

// Built into the program instead of preloaded on Windows (the screenshots under Wine), where
// the runs that stop on SIGTERM are not made.
#ifdef Q_OS_UNIX
int term_pipe[2] = {-1, -1};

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
#else
void close_main_window_on_term() {}
#endif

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
        if (mode_ == "startup" && widget && widget->isWindow() && event->type() == QEvent::Paint) {
            on_startup_paint(widget);
            return false;
        }
        if (!widget || !widget->isWindow() || !qobject_cast<QDialog *>(widget))
            return false;
        if (mode_ == "stalls") {
            if (event->type() == QEvent::Show)
                QTimer::singleShot(0, widget, [this, widget] { on_stall_dialog_shown(widget); });
            return false;
        }
        if (mode_ == "shots") {
            if (event->type() == QEvent::Show &&
                (handled_.insert(widget).second || widget->inherits("Credentials_Dialog")))
                QTimer::singleShot(700, widget, [this, widget] { on_dialog_shown(widget); });
            return false;
        }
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
        if (mode_ != "shown" && mode_ != "startup" && event->type() == QEvent::Show && !chosen_ &&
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
    void on_startup_paint(QWidget *window)
    {
        if (!handled_.insert(window).second)
            return;
        QPointer<QWidget> guard = window;
        QTimer::singleShot(0, window, [guard] {
            if (!guard)
                return;
            auto *dialog = qobject_cast<QDialog *>(guard.data());
            if (dialog && !dialog->inherits("Select_connection_method_Dialog"))
                dialog->accept();
            else
                guard->close();
        });
    }

    void wait_until_live()
    {
        QWidget *window = main_window();
        QComboBox *mode = find<QComboBox>(window, "comboBox_Select_Display_Mode");
        if (!mode || !mode->isEnabled()) {
            if (++polls_ > 1500) {
                note("error: the device did not become live");
                _exit(3);
            }
            QTimer::singleShot(20, [this] { wait_until_live(); });
            return;
        }
        note("live peak_kb " + peak_memory_kb() + ' ' + memory_kinds());
        if (mode_ == "shots")
            QTimer::singleShot(1500, [this] { shoot_pages(0); });
        else if (mode_ == "session")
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

    // Screenshots: each dialog once it has been painted, then what a user would do in it.
    void on_dialog_shown(QWidget *dialog)
    {
        const bool network = qgetenv("KM_PROBE_METHOD") == "network";
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            note("message: " + box->text().toUtf8());
            shoot(dialog, "message-" + QByteArray::number(++messages_) + ".png");
            box->accept();
        } else if (dialog->inherits("Select_connection_method_Dialog")) {
            shoot(dialog, "method-dialog.png");
            find<QAbstractButton>(dialog, network ? "radioButton_TCP_IP" : "radioButton_RS232")
                ->click();
            find<QAbstractButton>(dialog, "pushButton_continue")->click();
            wait_until_live();
        } else if (dialog->inherits("Select_hardware_Dialog")) {
            // The list opens while its search runs, and takes a choice once the search ends.
            shoot(dialog, "hardware-dialog-searching.png");
            auto *next = find<QAbstractButton>(dialog, "pushButton_Continue");
            when([next] { return next->isEnabled(); },
                 [this, dialog, next] {
                     QTimer::singleShot(300, dialog, [this, dialog, next] {
                         shoot(dialog, "hardware-dialog.png");
                         QComboBox *modules = find<QComboBox>(dialog, "comboBox");
                         modules->setCurrentIndex(modules->count() - 1);
                         next->click();
                     });
                 },
                 "no end of the module search");
        } else if (dialog->inherits("Credentials_Dialog")) {
            // A wrong password first (its message is shot), then the simulated modules'
            // credentials.
            find<QLineEdit>(dialog, "lineEdit_username")->setText(QStringLiteral("admin"));
            if (logins_++ == 0) {
                find<QLineEdit>(dialog, "lineEdit_password")->setText(QStringLiteral("wrong"));
                find<QAbstractButton>(dialog, "pushButton_ip_allocation")->click();
                return;
            }
            find<QLineEdit>(dialog, "lineEdit_password")->setText(QStringLiteral("admin"));
            QTimer::singleShot(300, dialog, [this, dialog] {
                shoot(dialog, "login-dialog.png");
                find<QAbstractButton>(dialog, "pushButton_ip_allocation")->click();
            });
        } else if (dialog->inherits("IP_Settings_Dialog")) {
            // Its fields are filled once the module's reply is in; then the same address is
            // applied again (the wait is shot) before Connect.
            shoot(dialog, "ip-settings-reading.png");
            auto *address = find<QLineEdit>(dialog, "lineEdit_IPv4_Address");
            auto *apply = find<QAbstractButton>(dialog, "pushButton_Apply_IP");
            auto *connect = find<QAbstractButton>(dialog, "pushButton_Connect");
            const auto idle = [address, connect] {
                return !address->text().isEmpty() && connect->isEnabled();
            };
            when(
                idle,
                [this, dialog, apply, connect, idle] {
                    QTimer::singleShot(300, dialog, [this, dialog, apply, connect, idle] {
                        shoot(dialog, "ip-settings-dialog.png");
                        apply->click();
                        QTimer::singleShot(1500, dialog, [this, dialog, connect, idle] {
                            shoot(dialog, "ip-settings-waiting.png");
                            when(
                                idle, [connect] { connect->click(); }, "no end of the change",
                                40000);
                        });
                    });
                },
                "no IP settings read");
        } else if (dialog->inherits("Change_setting_for_USR_Dialog")) {
            shoot(dialog, "admin-settings-dialog.png");
            auto *apply = find<QAbstractButton>(dialog, "pushButton_Apply");
            find<QLineEdit>(dialog, "lineEdit_Name")->setText(QStringLiteral("Desk-Z"));
            apply->click();
            QTimer::singleShot(1500, dialog, [this, dialog, apply] {
                shoot(dialog, "admin-settings-waiting.png");
                QPointer<QWidget> guard = dialog;
                when([guard, apply] { return !guard || !guard->isVisible() || apply->isEnabled(); },
                     [guard] {
                         if (guard && guard->isVisible())
                             guard->close();
                         QTimer::singleShot(300, [] { main_window()->close(); });
                     },
                     "no end of the admin change", 40000);
            });
        } else {
            note("unknown dialog " + QByteArray(dialog->metaObject()->className()));
            dialog->close();
        }
    }

    void shoot_pages(int step)
    {
        QWidget *window = main_window();
        if (qgetenv("KM_PROBE_METHOD") == "network") {
            shoot(window, "network-window.png");
            find<QAbstractButton>(window, "pushButton_Admin_Settings")->click();
            return;
        }
        static const char *const files[] = {"main-window.png", "mouse-speed-page.png",
                                            "layout-page.png"};
        static const char *const next[] = {"pushButton_Mouse_Speed_Settings",
                                           "TopologyAndDisplayBtn"};
        if (step == 5) {
            // Off: the device's controls disabled.
            find<QAbstractButton>(window, "pushButton_OFF_Connection")->click();
            QTimer::singleShot(500, [window] {
                shoot(window, "main-window-off.png");
                window->close();
            });
            return;
        }
        if (step >= 3) {
            shoot_focus_marks(step);
            return;
        }
        shoot(window, files[step]);
        if (step == 2) {
            QTimer::singleShot(300, [this] { shoot_pages(3); });
            return;
        }
        find<QAbstractButton>(window, next[step])->click();
        QTimer::singleShot(800, [this, step] { shoot_pages(step + 1); });
    }

    // The focus mark on a page button next to the current page's, then on a list.
    void shoot_focus_marks(int step)
    {
        QWidget *window = main_window();
        static const char *const focused[] = {"pushButton_Mouse_Speed_Settings",
                                              "comboBox_KM_Control"};
        static const char *const files[] = {"focus-page-button.png", "focus-list.png"};
        const int i = step - 3;
        if (i == 2) {
            shoot_pages(step);
            return;
        }
        if (i == 1)
            find<QAbstractButton>(window, "ConfigurationBtn")->click();
        window->activateWindow();
        find<QWidget>(window, focused[i])->setFocus(Qt::TabFocusReason);
        QTimer::singleShot(500, [this, window, i, step] {
            shoot(window, files[i]);
            shoot_pages(step + 1);
        });
    }

    static void shoot(QWidget *window, const QByteArray &file)
    {
        // KM_PROBE_SHOT_PREFIX names the shots of another system ("windows-").
        const QString name = qEnvironmentVariable("KM_PROBE_SHOT_PREFIX") + QLatin1String(file);
        const QString path = qEnvironmentVariable("KM_PROBE_SHOTS") + u'/' + name;
        const QPixmap picture = window->screen()->grabWindow(window->winId());
        note((picture.save(path) ? "shot " : "error: cannot save ") + path.toUtf8());
        if (qgetenv("KM_PROBE_SCREEN") != "1")
            return;
        // The whole screen: where the window lies, with its frame and title.
        const QString whole =
            qEnvironmentVariable("KM_PROBE_SHOTS") + QStringLiteral("/screen-") + name;
        const QPixmap screen = window->screen()->grabWindow(0);
        note((screen.save(whole) ? "shot " : "error: cannot save ") + whole.toUtf8());
    }

    // Stalls: the tick timer attributes every gap to the step under way when it ended.
    void start_ticks()
    {
        ticks_.setTimerType(Qt::PreciseTimer);
        ticks_.setInterval(10);
        QObject::connect(&ticks_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const double gap = (now - last_tick_) / 1e6;
            last_tick_ = now;
            double &worst = worst_gap_[step_];
            worst = std::max(worst, gap);
        });
        clock_.start();
        last_tick_ = 0;
        ticks_.start();
    }

    void begin_step(const QByteArray &step)
    {
        if (!step_.isEmpty())
            note_step();
        step_ = step;
        step_clock_.start();
        worst_gap_[step_] = 0;
    }

    void note_step()
    {
        note("stall " + step_ + " max_gap_ms " + QByteArray::number(worst_gap_[step_], 'f', 1) +
             " step_ms " + QByteArray::number(step_clock_.elapsed()));
    }

    void finish_stalls(const QByteArray &error = {})
    {
        note_step();
        if (!error.isEmpty())
            note("error: " + error);
        note("stalls done");
        if (QWidget *window = main_window())
            window->close();
        QCoreApplication::exit(error.isEmpty() ? 0 : 3);
    }

    // Calls then() once ready() holds, checking every 20 ms; gives up after limit_ms.
    template <typename Ready, typename Then>
    void when(Ready ready, Then then, const QByteArray &what, int limit_ms = 20000)
    {
        auto *clock = new QElapsedTimer;
        clock->start();
        auto *poll = new QTimer;
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [this, poll, clock, ready, then, what, limit_ms] {
            if (ready()) {
                poll->stop();
                poll->deleteLater();
                delete clock;
                then();
            } else if (clock->elapsed() > limit_ms) {
                poll->stop();
                poll->deleteLater();
                delete clock;
                finish_stalls("timed out waiting for " + what);
            }
        });
        poll->start();
    }

    static QWidget *visible_dialog(const char *class_name)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits(class_name))
                return w;
        return nullptr;
    }

    void on_stall_dialog_shown(QWidget *dialog)
    {
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            const QString text = box->text();
            // The waiting notice of the older dialogs closes itself.
            if (text.startsWith(QLatin1String("Please wait")))
                return;
            note("message: " + text.toUtf8());
            box->accept();
            on_stall_message(text);
            return;
        }
        if (!handled_.insert(dialog).second && !dialog->inherits("Credentials_Dialog"))
            return;
        if (dialog->inherits("Select_connection_method_Dialog")) {
            start_ticks();
            // As a user would: the choice comes a moment after the dialog appears.
            QPointer<QWidget> method = dialog;
            QTimer::singleShot(user_pause_ms, dialog, [this, method] {
                begin_step("discovery");
                find<QAbstractButton>(method, "radioButton_TCP_IP")->click();
                find<QAbstractButton>(method, "pushButton_continue")->click();
            });
        } else if (dialog->inherits("Select_hardware_Dialog")) {
            auto *refresh = find<QAbstractButton>(dialog, "pushButton_Refresh");
            auto *next = find<QAbstractButton>(dialog, "pushButton_Continue");
            QPointer<QWidget> guard = dialog;
            when([refresh, next] { return refresh->isEnabled() && next->isEnabled(); },
                 [this, guard, refresh, next] {
                     begin_step("refresh");
                     refresh->click();
                     when([refresh, next] { return refresh->isEnabled() && next->isEnabled(); },
                          [this, guard, next] {
                              auto *modules = find<QComboBox>(guard, "comboBox");
                              const int a = modules->findData(QStringLiteral("10.99.0.20"));
                              modules->setCurrentIndex(a < 0 ? 0 : a);
                              begin_step("refused login");
                              next->click();
                          },
                          "the refreshed module list");
                 },
                 "the module list");
        } else if (dialog->inherits("Credentials_Dialog")) {
            if (logins_++ == 0) {
                log_in(dialog, "wrong");
                return;
            }
        } else if (dialog->inherits("IP_Settings_Dialog")) {
            begin_step("IP read");
            auto *address = find<QLineEdit>(dialog, "lineEdit_IPv4_Address");
            auto *apply = find<QAbstractButton>(dialog, "pushButton_Apply_IP");
            QPointer<QWidget> guard = dialog;
            when([address, apply] { return !address->text().isEmpty() && apply->isEnabled(); },
                 [this, guard, address, apply] {
                     begin_step("IP change");
                     find<QRadioButton>(guard, "radioButton_Static")->setChecked(true);
                     address->setText(QStringLiteral("10.99.0.40"));
                     find<QLineEdit>(guard, "lineEdit_Subnet_Mask")
                         ->setText(QStringLiteral("255.255.255.0"));
                     find<QLineEdit>(guard, "lineEdit_Default_Gateway")
                         ->setText(QStringLiteral("10.99.0.1"));
                     apply->click();
                 },
                 "the IP settings");
        } else if (dialog->inherits("Change_setting_for_USR_Dialog")) {
            begin_step("admin settings");
            find<QLineEdit>(dialog, "lineEdit_Name")->setText(QStringLiteral("Desk-Z"));
            find<QAbstractButton>(dialog, "pushButton_Apply")->click();
        }
    }

    void log_in(QWidget *dialog, const char *password)
    {
        find<QLineEdit>(dialog, "lineEdit_username")->setText(QStringLiteral("admin"));
        find<QLineEdit>(dialog, "lineEdit_password")->setText(QLatin1String(password));
        find<QAbstractButton>(dialog, "pushButton_ip_allocation")->click();
    }

    void on_stall_message(const QString &text)
    {
        if (text == QLatin1String("Bad credentials")) {
            QTimer::singleShot(300, [this] {
                QWidget *dialog = visible_dialog("Credentials_Dialog");
                if (!dialog) {
                    finish_stalls("no login dialog after the refusal");
                    return;
                }
                begin_step("accepted login");
                log_in(dialog, "admin");
            });
        } else if (step_ == "IP change") {
            QTimer::singleShot(300, [this] {
                QWidget *dialog = visible_dialog("IP_Settings_Dialog");
                if (!dialog) {
                    finish_stalls("no IP settings dialog after the change");
                    return;
                }
                begin_step("connect");
                find<QAbstractButton>(dialog, "pushButton_Connect")->click();
                QTimer::singleShot(1500, [this] {
                    begin_step("idle");
                    find<QAbstractButton>(main_window(), "pushButton_Admin_Settings")->click();
                });
            });
        } else if (step_ == "admin settings") {
            QTimer::singleShot(300, [this] {
                if (QWidget *dialog = visible_dialog("Change_setting_for_USR_Dialog"))
                    dialog->close();
                finish_stalls();
            });
        } else {
            finish_stalls("unexpected message");
        }
    }

    QTimer ticks_;
    QElapsedTimer clock_;
    QElapsedTimer step_clock_;
    qint64 last_tick_ = 0;
    QByteArray step_;
    std::map<QByteArray, double> worst_gap_;
    int logins_ = 0;

    QByteArray mode_;
    std::set<QWidget *> handled_;
    int messages_ = 0;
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
