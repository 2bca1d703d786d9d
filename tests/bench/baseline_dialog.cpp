// The start-up baseline of the benchmark: the smallest Qt Widgets program that does what a
// user's shortest run of the program does, built with the same compiler, flags and Qt: a
// dialog shown and answered, then a main window shown until it is closed.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Baseline dialog")));
    auto *button = new QPushButton(QStringLiteral("Continue"));
    layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted)
        return 1;
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Baseline window")));
    window.show();
    return QApplication::exec();
}
