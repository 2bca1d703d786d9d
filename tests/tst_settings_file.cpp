// Settings files without a link: the text rules (line ends, values, numbers), what the writer
// puts into the file and how a save that cannot be written is reported.
#include "settingsfile/settings_text.h"
#include "support/main_window_probe.h"
#include "support/modal_driver.h"
#include "support/sample_replies.h"
#include "support/sample_settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// Answers the next file dialog with path, recording how it was set up.
struct DialogSeen
{
    QString title;
    QString directory;
    QStringList filters;
    bool save_mode = false;
};

ModalDriver::Action choose_file(const QString &path, DialogSeen *seen)
{
    return [path, seen](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog)
            return;
        seen->title = dialog->windowTitle();
        seen->directory = dialog->directory().absolutePath();
        seen->filters = dialog->nameFilters();
        seen->save_mode = dialog->acceptMode() == QFileDialog::AcceptSave;
        // Typed into the name field, as a user would (selectFile leaves a focused field alone).
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, as its button
    };
}

QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void line_ends_data();
    void line_ends();
    void entry_values_data();
    void entry_values();
    void numbers_after_key_data();
    void numbers_after_key();

    void save_writes_the_page_state();
    void cancelled_save_writes_nothing();
    void failed_save_is_reported_data();
    void failed_save_is_reported();

private:
    std::unique_ptr<KM_Configuration_Tool_Quorin> window;
    std::unique_ptr<MainWindowProbe> probe;
    QTemporaryDir dir;
};

void TestSettingsFile::initTestCase()
{
    QVERIFY(dir.isValid());
    // The wizard is cancelled at its first dialog: no link, nothing sent.
    ModalDriver driver;
    driver.then_close();
    window = std::make_unique<KM_Configuration_Tool_Quorin>();
    probe = std::make_unique<MainWindowProbe>(*window);
    // The page as a full update from the typical replies leaves it.
    probe->settings_reply_text() = typical_settings;
    probe->status_reply_text() = typical_status;
    probe->layout_reply_text() = typical_layout;
    probe->apply_device_replies();
    QCOMPARE(probe->apply_retry_count(), 0);
}

void TestSettingsFile::cleanupTestCase()
{
    probe.reset();
    window.reset();
}

void TestSettingsFile::line_ends_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("LF kept") << QByteArray("a\nb\n") << QByteArray("a\nb\n");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArray("a\nb\n");
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QByteArray("a\nb\n");
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << QByteArray("a\nb\nc\nd");
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QByteArray("a\n\nb");
}

void TestSettingsFile::line_ends()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(normalise_line_ends(text.toStdString())), expected);
}

void TestSettingsFile::entry_values_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("to the line end") << QByteArray("Buzzer: //B1\nMouse Mode: //km\n")
                                     << QByteArray("Buzzer: ") << QByteArray("//B1");
    QTest::newRow("last line without end") << QByteArray("Buzzer: //B1\nMouse Mode: //km")
                                           << QByteArray("Mouse Mode: ") << QByteArray("//km");
    QTest::newRow("carriage return ends it") << QByteArray("KM Control: //c2\r//F\n")
                                             << QByteArray("KM Control: ") << QByteArray("//c2");
    QTest::newRow("absent") << QByteArray("Buzzer: //B1\n") << QByteArray("Mouse Mode: ")
                            << QByteArray();
    QTest::newRow("label without value")
        << QByteArray("Buzzer: \n") << QByteArray("Buzzer: ") << QByteArray();
    QTest::newRow("first occurrence") << QByteArray("Buzzer: //B0\nBuzzer: //B1\n")
                                      << QByteArray("Buzzer: ") << QByteArray("//B0");
}

void TestSettingsFile::entry_values()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(entry_value_in(text.toStdString(), label.toStdString())),
             expected);
}

void TestSettingsFile::numbers_after_key_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("throws");

    QTest::newRow("plain") << QByteArray("//D3") << QByteArray("//D") << 3 << false;
    QTest::newRow("text after the number")
        << QByteArray("//CE 2 11 fast") << QByteArray("//CE 2 ") << 11 << false;
    QTest::newRow("key absent") << QByteArray("//u2") << QByteArray("//c") << 0 << false;
    QTest::newRow("nothing after the key") << QByteArray("//D") << QByteArray("//D") << 0 << false;
    QTest::newRow("not a number") << QByteArray("//Dx") << QByteArray("//D") << 0 << true;
    QTest::newRow("too large") << QByteArray("//c99999999999") << QByteArray("//c") << 0 << true;
    QTest::newRow("negative") << QByteArray("//c-1") << QByteArray("//c") << -1 << false;
}

void TestSettingsFile::numbers_after_key()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, key);
    QFETCH(int, expected);
    QFETCH(bool, throws);
    try {
        const int n = number_after_key(value.toStdString(), key.toStdString());
        QVERIFY(!throws);
        QCOMPARE(n, expected);
    } catch (const std::logic_error &) {
        QVERIFY(throws);
    }
}

void TestSettingsFile::save_writes_the_page_state()
{
    const QString path = dir.filePath(QStringLiteral("typical.txt"));
    ModalDriver driver;
    DialogSeen seen;
    driver.then(choose_file(path, &seen));
    probe->on_pushButton_Create_Settings_File_clicked();
    QVERIFY(driver.wait_done());

    QCOMPARE(seen.title, QStringLiteral("Save Settings File"));
    QCOMPARE(seen.directory, QDir::homePath());
    QCOMPARE(seen.filters, QStringList{QStringLiteral("Text files (*.txt)")});
    QVERIFY(seen.save_mode);
    QCOMPARE(driver.messages(), QStringList{QStringLiteral("File saved")});
    QCOMPARE(probe->settings_file().save_path, path);
    QCOMPARE(read_all(path), typical_settings_file);

    // Saving over it replaces it whole, after the dialog's own question; a slot text that
    // came with the device's carriage return is still one line.
    probe->apply_buzzer_state("off");
    probe->custom_labels()[0]->setText(QStringLiteral("050 050 SLOW\r"));
    driver.clear_messages();
    driver.then(choose_file(path, &seen)).then_message([](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            box->button(QMessageBox::Yes)->click();
    });
    probe->on_pushButton_Create_Settings_File_clicked();
    QVERIFY(driver.wait_done());
    QTRY_COMPARE(driver.messages().size(), 2);
    QCOMPARE(driver.messages().last(), QStringLiteral("File saved"));
    QByteArray expected = typical_settings_file;
    expected.replace("Buzzer: //B1", "Buzzer: //B0");
    QCOMPARE(read_all(path), expected);
    probe->apply_buzzer_state("on");
    probe->custom_labels()[0]->setText(QStringLiteral("050 050 SLOW"));
}

void TestSettingsFile::cancelled_save_writes_nothing()
{
    ModalDriver driver;
    driver.then([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    probe->on_pushButton_Create_Settings_File_clicked();
    QVERIFY(driver.wait_done());
    QVERIFY(driver.messages().isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
    QVERIFY(probe->settings_file().save_path.isEmpty());
}

void TestSettingsFile::failed_save_is_reported_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("path is a folder") << QStringLiteral("folder.txt");
    QTest::newRow("folder does not exist") << QStringLiteral("missing/settings.txt");
}

void TestSettingsFile::failed_save_is_reported()
{
    QFETCH(QString, name);
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder.txt")));
    const QString path = dir.filePath(name);

    // Given in place of the dialog: a file dialog would not hand such a path back.
    ModalDriver driver;
    probe->settings_file().path_without_dialog = path;
    probe->settings_file().save(*window);
    probe->settings_file().path_without_dialog.clear();
    QTRY_COMPARE(driver.messages().size(), 1);
    QVERIFY2(
        driver.messages().first().startsWith(QStringLiteral("Could not save the settings file: ")),
        qPrintable(driver.messages().first()));
    QVERIFY(driver.messages().first().size() > 34); // with the reason
    QCOMPARE(driver.message_icons().first(), int(QMessageBox::Warning));
    QVERIFY(!QFileInfo(path).isFile());
}

QTEST_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
