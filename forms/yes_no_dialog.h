#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class Yes_No_Dialog;
}

// A yes/no question. The result is "OK" only after the OK button; Cancel and the close
// button give "Cancel", and a dialog left any other way gives the empty text. Cancel is the
// default button.
class Yes_No_Dialog : public QDialog
{
    Q_OBJECT

public:
    Yes_No_Dialog(const QString &message, const QString &ok_text, const QString &cancel_text,
                  QWidget *parent = nullptr);
    ~Yes_No_Dialog() override;

    QString get_result() const { return result_text; }

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_pushButton_OK_clicked();
    void on_pushButton_Cancel_clicked();

private:
    QString result_text;
    std::unique_ptr<Ui::Yes_No_Dialog> ui;
};
