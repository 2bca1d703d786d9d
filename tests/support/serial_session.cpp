#include "support/serial_session.h"
#include "forms/messages.h"
#include "log/event_log.h"

#include <QTest>

SerialSession::SerialSession()
{
    // The module protocol's notices in boxes and the event log open, as the window's program
    // has them.
    install_notice_boxes();
    open_log();
}

SerialSession::~SerialSession() = default;

bool SerialSession::start()
{
    // The program opens the first serial port it finds: only ever the simulator's terminal
    // inside the namespace that scripts/ns-run makes, never a real device.
    if (qEnvironmentVariable("KM_ISOLATED") != QLatin1String("1")) {
        qWarning("not inside scripts/ns-run: refusing to open a serial port");
        return false;
    }
    if (!sim.reset()) {
        qWarning("simulator not reachable: %s", qPrintable(sim.error()));
        return false;
    }
    driver.then_choose(QStringLiteral("radioButton_RS232"), QStringLiteral("pushButton_continue"));
    main_window = std::make_unique<KM_Configuration_Tool_Quorin>();
    main_window->show();
    return true;
}

bool SerialSession::wait_for_queries(int timeout_ms)
{
    return QTest::qWaitFor(
        [this] {
            const QList<QByteArray> received = sim.commands();
            return received.contains("//rl") && received.contains("//??") &&
                   received.contains("//BP");
        },
        timeout_ms);
}

bool SerialSession::wait_until_live(int timeout_ms)
{
    return view().wait_until_live(timeout_ms);
}
