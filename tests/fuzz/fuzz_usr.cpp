// Datagrams on the module sockets: search replies, login replies and whatever else arrives,
// through every operation of the configuration client. The client's two socket I/O members
// and its search window are replaced, so nothing is sent and the datagrams come from the
// input.
#include "fuzz_support.h"

#include "usr/usr_configurator.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxyFactory>

#include <deque>

namespace {

// Runs one operation of the client to its finishing signal.
template <typename Object, typename Signal, typename Start>
void run(Object &object, Signal signal, Start start)
{
    QEventLoop loop;
    QObject::connect(&object, signal, &loop, &QEventLoop::quit);
    start();
    loop.exec();
}

// Each record of the input is one datagram; a control byte with bit 7 set starts the datagrams
// of the next receive window. Bits 0-1 pick the sender. Every window closes at once.
class Fed_configurator : public USR_configurator
{
public:
    using USR_configurator::USR_configurator;

    void feed(const std::vector<Fuzz_record> &records)
    {
        static const QHostAddress senders[] = {
            QHostAddress(QStringLiteral("10.99.0.20")), QHostAddress(QStringLiteral("10.99.0.21")),
            QHostAddress(QStringLiteral("10.99.0.1")), QHostAddress(QStringLiteral("::1"))};
        windows.emplace_back();
        for (const Fuzz_record &record : records) {
            if ((record.control & 0x80) && !windows.back().isEmpty())
                windows.emplace_back();
            windows.back() << QNetworkDatagram(record.bytes, senders[record.control & 3], 1901);
        }
    }

protected:
    void send_frame(QUdpSocket &, const QByteArray &frame) override
    {
        // Every frame the client builds has the protocol's header.
        if (frame.isEmpty() || quint8(frame.at(0)) != 0xFF)
            __builtin_trap();
    }
    void receive_datagrams(QUdpSocket &, int, Window_done done) override
    {
        const QList<QNetworkDatagram> window = next_window();
        after(0, [done, window] { done(window, true); });
    }
    void collect_search_replies(int, Search_done done) override
    {
        const QList<QNetworkDatagram> window = next_window();
        after(0, [done, window] { done(window, Search_window::sent); });
    }

private:
    QList<QNetworkDatagram> next_window()
    {
        QList<QNetworkDatagram> window;
        if (!windows.empty()) {
            window = windows.front();
            windows.pop_front();
        }
        return window;
    }

    std::deque<QList<QNetworkDatagram>> windows;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz_application();
    // Every bind asks the system for a proxy (a parse of the services file): with no proxy
    // configured that is all it does, at a cost far above the protocol's.
    static const bool no_system_proxy = [] {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        return true;
    }();
    Q_UNUSED(no_system_proxy);
    if (size == 0)
        return 0;
    // The first byte picks the operations, in the order a user could run them.
    const std::uint8_t operations = data[0];
    const std::vector<Fuzz_record> records = split_records(data + 1, size - 1);

    using C = USR_configurator;
    Fed_configurator reader(QStringLiteral("10.99.0.20"), QStringLiteral("admin"),
                            QStringLiteral("s3cr3t"));
    reader.feed(records);
    if (operations & 1)
        run(reader, &C::login_finished, [&] { reader.login_to_USR(); });
    if (operations & 2) {
        // The readers of the last login reply, whatever it was.
        reader.get_ip_allocation();
        reader.get_static_IP();
        reader.get_subnet_mask();
        reader.get_gateway();
    }
    if (operations & 4)
        run(reader, &C::login_finished, [&] { reader.try_login("root", "toor", 0); });
    if (operations & 8)
        run(reader, &C::change_finished, [&] {
            reader.change_username_password_and_name(QStringLiteral("root"), QStringLiteral("toor"),
                                                     QStringLiteral("Desk"));
        });
    if (operations & 16)
        run(reader, &C::found_again, [&] { reader.find_again(0, QStringLiteral("Desk")); });

    if (operations & 32) {
        Fed_configurator writer(QStringLiteral("10.99.0.20"), QStringLiteral("10.99.0.30"),
                                QStringLiteral("255.255.255.0"), QStringLiteral("10.99.0.1"),
                                usr::Ip_allocation::static_ip, QStringLiteral("admin"),
                                QStringLiteral("s3cr3t"));
        writer.feed(records);
        run(writer, &C::setup_finished, [&] { writer.setup_USR(); });
        run(writer, &C::found_again, [&] { writer.find_again(0); });
    }
    if (operations & 64) {
        Fed_configurator searcher(QStringLiteral("10.99.0.20"), QString(), QString());
        searcher.feed(records);
        run(searcher, &USR_searcher::search_finished, [&] { searcher.search_USR_in_network(); });
    }
    settle_posted_events();
    return 0;
}
