#include "support/file_choice.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>

ModalDriver::Action choose_file(const QString &path, DialogSeen *seen, bool make_folder)
{
    return [path, seen, make_folder](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog)
            return;
        if (seen) {
            seen->title = dialog->windowTitle();
            seen->directory = dialog->directory().absolutePath();
            seen->filters = dialog->nameFilters();
            seen->save_mode = dialog->acceptMode() == QFileDialog::AcceptSave;
        }
        if (make_folder)
            QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                             [](const QString &chosen) { QDir().mkpath(chosen); });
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
