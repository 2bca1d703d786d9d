// The layout's text form: cell numbers both ways.
#include "device/layout_code.h"

#include <QTest>

#include <iostream>
#include <sstream>

using Position = std::pair<int, int>;

namespace {
// Standard output of one call, where the number reading reports unreadable texts.
template <typename Call> std::string captured_stdout(Call &&call)
{
    std::ostringstream out;
    std::streambuf *previous = std::cout.rdbuf(out.rdbuf());
    call();
    std::cout.rdbuf(previous);
    return out.str();
}
} // namespace

class TestTopologyText : public QObject
{
    Q_OBJECT

private slots:
    void cell_number_text_data();
    void cell_number_text();
    void cell_from_number_text_data();
    void cell_from_number_text();
    void every_cell_number_reads_back();
};

void TestTopologyText::cell_number_text_data()
{
    QTest::addColumn<Position>("position");
    QTest::addColumn<QString>("expected");

    QTest::newRow("top left") << Position{0, 0} << "01";
    QTest::newRow("top right") << Position{0, 3} << "04";
    QTest::newRow("second row start") << Position{1, 0} << "05";
    QTest::newRow("last one-digit") << Position{2, 0} << "09";
    QTest::newRow("first two-digit") << Position{2, 1} << "10";
    QTest::newRow("bottom right") << Position{3, 3} << "16";
}

void TestTopologyText::cell_number_text()
{
    QFETCH(Position, position);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(cell_number_code(position.first, position.second)), expected);
}

void TestTopologyText::cell_from_number_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Position>("expected");
    QTest::addColumn<QString>("printed");

    QTest::newRow("16") << "16" << Position{3, 3} << "";
    QTest::newRow("05") << "05" << Position{1, 0} << "";
    QTest::newRow("01") << "01" << Position{0, 0} << "";
    QTest::newRow("10") << "10" << Position{2, 1} << "";
    QTest::newRow("digit then junk") << "1x" << Position{0, 0} << "";
    QTest::newRow("0F unreadable") << "0F" << Position{-1, -1} << "Invalid argument: stoi\n";
    QTest::newRow("empty") << "" << Position{-1, -1} << "Invalid argument: stoi\n";
    QTest::newRow("00 left of the grid") << "00" << Position{0, -1} << "";
    QTest::newRow("17 below the grid") << "17" << Position{4, 0} << "";
    QTest::newRow("negative") << "-3" << Position{-1, 0} << "";
}

void TestTopologyText::cell_from_number_text()
{
    QFETCH(QString, text);
    QFETCH(Position, expected);
    QFETCH(QString, printed);

    Position position;
    const std::string out =
        captured_stdout([&] { position = ::cell_from_number_text(text.toStdString()); });
    QCOMPARE(position, expected);
    QCOMPARE(QString::fromStdString(out), printed);
}

void TestTopologyText::every_cell_number_reads_back()
{
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QString text = QString::fromStdString(cell_number_code(row, column));
            QCOMPARE(text.size(), 2);
            QCOMPARE(::cell_from_number_text(text.toStdString()), Position(row, column));
        }
    }
}

QTEST_APPLESS_MAIN(TestTopologyText)

#include "tst_topology_text.moc"
