#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class QWidget;

// Drives modal dialogs from a test. Code under test often runs a dialog with exec() (the
// main window's constructor runs the connection wizard before it returns), so the actions
// are queued first and performed from a timer, one per modal widget, in order, once that
// widget has been shown. Message boxes that appear while no action is queued are recorded
// and accepted, so a stray notification never blocks a test.
// Message boxes are always recorded and then accepted with OK.
class ModalDriver : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void(QWidget *)>;

    explicit ModalDriver(QObject *parent = nullptr);
    ~ModalDriver() override;

    // Queues an action for the next modal widget.
    ModalDriver &then(Action action);
    // Clicks the named button of the next modal widget.
    ModalDriver &then_click(const QString &object_name);
    // Checks the named radio button, then clicks the named button.
    ModalDriver &then_choose(const QString &radio_name, const QString &button_name);
    // Closes the next modal widget as its title bar's close button does.
    ModalDriver &then_close();
    // Waits for the next message box (recorded and accepted as every box is); a stray box
    // does not take the place of a queued dialog action, and the reverse.
    ModalDriver &then_accept_message();
    // Runs an action on the next message box before it is accepted.
    ModalDriver &then_message(Action action);

    // Texts of every message box handled so far, in order.
    QStringList messages() const { return message_texts; }
    // Window titles and icons (as numbers) of those message boxes.
    QStringList message_titles() const { return message_window_titles; }
    QList<int> message_icons() const { return message_icon_values; }
    void clear_messages();
    // Drops the queued actions that were never taken.
    void clear_actions() { actions.clear(); }

    // True once every queued action has run.
    bool done() const { return actions.empty(); }
    // Waits (processing events) until every queued action has run.
    bool wait_done(int timeout_ms = 5000);

    // Finds a child widget by object name, or the widget itself.
    static QWidget *find(QWidget *root, const QString &object_name);
    // Clicks a button with a real mouse press and release, once it is enabled, where it takes
    // clicks.
    static void click(QWidget *root, const QString &object_name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void poll();
    void record_message(QWidget *box);

    struct Queued
    {
        Action action;
        bool for_message;
    };
    std::deque<Queued> actions;
    QPointer<QWidget> last_handled;
    QStringList message_texts;
    QStringList message_window_titles;
    QList<int> message_icon_values;
    QTimer timer;
};
