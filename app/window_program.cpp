#include "app/window_program.h"

#include "app/km_configuration_tool.h"
#include "forms/messages.h"
#include "log/event_log.h"

#include <QApplication>

int run_window_program(KM_Configuration_Tool_Quorin **window)
{
    install_notice_boxes();
    // Before the first dialog, so that whatever fails from then on is in the log.
    open_log();
    *window = new KM_Configuration_Tool_Quorin;
    (*window)->show();
    (*window)->keep_on_screen();
    const int status = QApplication::exec();
    // What the destructor would do beyond freeing memory: the link closed; then the log's stop
    // line.
    (*window)->end_session();
    close_log();
    return status;
}
