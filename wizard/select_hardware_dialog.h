#pragma once

#include "usr/module_protocol.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

namespace Ui {
class Select_hardware_Dialog;
}

// Lists the modules that answer the discovery search and lets the user pick one. The
// search starts with the dialog and runs while it is shown ("Searching for modules…").
// When no module answers, the program ends (ending_program) or the dialog ends as
// cancelled after the warning, so that a link that is open stays in use. While another
// program holds the search port the list says so and the search waits; when the wait ends
// in vain the dialog says why and stays, for Refresh.
class Select_hardware_Dialog : public QDialog
{
    Q_OBJECT

public:
    explicit Select_hardware_Dialog(bool ending_program = true, QWidget *parent = nullptr);
    ~Select_hardware_Dialog() override;

    // Sender address of the entry that is current in the list.
    QString get_chosen_IP() const { return chosen_IP; }
    // Index of the interface the chosen entry's reply came in on; -1 when none is chosen.
    int get_chosen_interface() const;
    // The search reply of the entry that is current; none while no entry is chosen.
    const usr::Search_reply *get_chosen_reply() const
    {
        return usr::reply_from(last_replies, chosen_IP);
    }
    bool is_closed_by_user() const { return closed_by_user; }
    // True while a search runs.
    bool is_searching() const { return search.is_busy(); }

    // Escape: the same cancel as the close button.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_comboBox_currentIndexChanged(int index);
    void on_pushButton_Refresh_clicked();
    void on_pushButton_Continue_clicked();

private:
    void search_and_fill();
    void fill(const QList<usr::Search_reply> &replies);

    usr::Module_search search;

    bool ending_program = true;
    bool closed_by_user = false;
    bool list_ready = false;
    QString port_unavailable; // why the last search could not run
    QString chosen_IP;
    QList<usr::Search_reply> last_replies; // the last search's replies
    std::unique_ptr<Ui::Select_hardware_Dialog> ui;
};
