#include "tabulon_gui/gui_log_handler.h"

namespace tabulon {

GuiLogHandler::GuiLogHandler(LogView* view)
    : QObject(view)
    , view_(view)
{
    setup_logging();
    sink_id_ = add_log_sink([this](const LogRecord& record) { emit_record(record); });
}

GuiLogHandler::~GuiLogHandler()
{
    // Waits for a record being handed over on another thread; none follows.
    remove_log_sink(sink_id_);
}

void GuiLogHandler::emit_record(const LogRecord& record)
{
    // The root level is INFO; a sink switched to DEBUG for diagnostics must not fill the view.
    if (record.level == LogLevel::Debug)
        return;
    const QString text = format_for_view(record) + u'\n';
    const LogTag tag = log_tag(record.level);
    QMetaObject::invokeMethod(
        this,
        [this, text, tag] {
            if (view_)
                view_->_append(text, tag);
        },
        Qt::QueuedConnection);
}

}  // namespace tabulon
