#pragma once

#include "platform/logging.h"
#include "tabulon_gui/log_view.h"

#include <QObject>
#include <QPointer>

namespace tabulon {

// Shows the general log in a LogView from the moment it is created until it is destroyed. Records
// may come from any thread; each is handed to the GUI thread as a queued call, so the records of
// one thread keep their order, and records that are still on their way when the handler goes
// away are dropped.
class GuiLogHandler : public QObject
{
    Q_OBJECT

public:
    explicit GuiLogHandler(LogView* view);
    ~GuiLogHandler() override;
    GuiLogHandler(const GuiLogHandler&) = delete;
    GuiLogHandler& operator=(const GuiLogHandler&) = delete;

private:
    // Any thread.
    void emit_record(const LogRecord& record);

    QPointer<LogView> view_;
    int sink_id_ = 0;
};

}  // namespace tabulon
