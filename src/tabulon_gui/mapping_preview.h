#pragma once

#include "excel_reader/excel_mapping.h"
#include "excel_reader/excel_recalculation.h"
#include "invoice_parser/company_config.h"
#include "invoice_parser/invoice.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tabulon {

// What one preview read gave: the invoice, or the German reason why there is none.
struct PreviewOutcome {
    QString workbook;
    std::optional<Invoice> invoice;
    QString error;
};

// Reads a workbook with an unsaved mapping through the pipeline's ExcelReader on a thread of its
// own, so a large workbook does not freeze the dialog. Writes nothing. Only the newest read
// reports; a read started while another runs makes the older one's result go unreported.
class MappingPreview : public QObject
{
    Q_OBJECT

public:
    // The reading thread works on copies only and deletes itself, so the preview (and its
    // dialog) may go away while a read still runs; the result is then dropped.
    explicit MappingPreview(ExcelAutomationFactory automation = default_excel_automation_factory(),
                            QObject* parent = nullptr);

    void start(const ExcelMapping& mapping, const SellerConfig& seller, const QString& workbook);
    bool running() const { return running_; }

signals:
    // On the GUI thread, once per start that was not overtaken by a newer one.
    void finished(const tabulon::PreviewOutcome& outcome);

private:
    void _on_thread_finished(int job, const std::shared_ptr<PreviewOutcome>& outcome);

    ExcelAutomationFactory automation_;
    int current_job_ = 0;
    bool running_ = false;
};

}  // namespace tabulon
