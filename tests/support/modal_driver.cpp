#include "support/modal_driver.h"

#include "support/clicks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

ModalDriver::ModalDriver(QObject *parent) : QObject(parent)
{
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, &ModalDriver::poll);
    timer.start();
}

ModalDriver::~ModalDriver() = default;

ModalDriver &ModalDriver::then(Action action)
{
    actions.push_back({std::move(action), false});
    return *this;
}

ModalDriver &ModalDriver::then_click(const QString &object_name)
{
    return then([object_name](QWidget *w) { click(w, object_name); });
}

ModalDriver &ModalDriver::then_choose(const QString &radio_name, const QString &button_name)
{
    return then([radio_name, button_name](QWidget *w) {
        if (auto *radio = qobject_cast<QRadioButton *>(find(w, radio_name)))
            radio->setChecked(true);
        click(w, button_name);
    });
}

ModalDriver &ModalDriver::then_close()
{
    return then([](QWidget *w) { w->close(); });
}

ModalDriver &ModalDriver::then_accept_message()
{
    actions.push_back({[](QWidget *) {}, true});
    return *this;
}

ModalDriver &ModalDriver::then_message(Action action)
{
    actions.push_back({std::move(action), true});
    return *this;
}

void ModalDriver::clear_messages()
{
    message_texts.clear();
    message_window_titles.clear();
    message_icon_values.clear();
}

bool ModalDriver::wait_done(int timeout_ms)
{
    return QTest::qWaitFor([this] { return done(); }, timeout_ms);
}

QWidget *ModalDriver::find(QWidget *root, const QString &object_name)
{
    if (root->objectName() == object_name)
        return root;
    return root->findChild<QWidget *>(object_name);
}

void ModalDriver::click(QWidget *root, const QString &object_name)
{
    auto *button = qobject_cast<QAbstractButton *>(find(root, object_name));
    if (!button) {
        qWarning("ModalDriver: no button %s", qPrintable(object_name));
        return;
    }
    // A dialog whose operation is under way (a search, a login, a read) takes the click once
    // the operation has ended.
    QPointer<QAbstractButton> guard = button;
    [[maybe_unused]] const bool ready =
        QTest::qWaitFor([&] { return !guard || guard->isEnabled(); }, 20000);
    if (guard)
        click_button(button);
}

void ModalDriver::record_message(QWidget *w)
{
    auto *box = qobject_cast<QMessageBox *>(w);
    message_texts << box->text();
    message_window_titles << box->windowTitle();
    message_icon_values << int(box->icon());
}

void ModalDriver::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == last_handled)
        return;
    auto *box = qobject_cast<QMessageBox *>(modal);
    const bool action_fits = !actions.empty() && actions.front().for_message == (box != nullptr);
    if (!box && !action_fits)
        return; // not ours to act on yet
    last_handled = modal;
    modal->installEventFilter(this);
    if (box)
        record_message(box);
    Action action;
    if (action_fits) {
        action = std::move(actions.front().action);
        actions.pop_front();
    }
    // Acting from a timer of its own keeps this poll free to handle a dialog that the
    // action itself opens (a click that shows a message box runs a nested loop).
    QPointer<QWidget> target = modal;
    QTimer::singleShot(0, this, [target, box, action = std::move(action)] {
        if (!target)
            return;
        if (action)
            action(target);
        if (box && target && target->isVisible()) {
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                click_button(ok);
            else
                box->close();
        }
    });
}

bool ModalDriver::eventFilter(QObject *watched, QEvent *event)
{
    // A dialog that is shown again (the wizard reuses its method dialog) counts anew.
    if (event->type() == QEvent::Hide && watched == last_handled) {
        watched->removeEventFilter(this);
        last_handled = nullptr;
    }
    return false;
}
