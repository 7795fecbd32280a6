#pragma once

#include "excel_reader/excel_recalculation.h"
#include "invoice_parser/company_config.h"
#include "invoice_parser/invoice.h"
#include "tabulon_gui/mapping_values.h"

#include <QObject>
#include <QString>

#include <yaml-cpp/yaml.h>

#include <memory>
#include <optional>

namespace tabulon {

// What one preview gave: the invoice, or the German reason why there is none.
struct PreviewOutcome {
    QString workbook;
    // The form as it stood when the preview started: the invoice was read with it.
    MappingValues form;
    std::optional<Invoice> invoice;
    // Why nothing was read, in the words a conversion or "Speichern" would use.
    QString refusal;
    // Why the read failed, in the reader's words.
    QString error;
};

// Reads a workbook with an unsaved mapping through the pipeline's ExcelReader on a thread of its
// own, so a large workbook does not freeze the dialog. Writes nothing. Every start is numbered,
// and only the newest reports: a read still running when the user asks again (another workbook,
// a changed form, a refused one) goes unreported, so an older result never replaces a newer
// one.
class MappingPreview : public QObject
{
    Q_OBJECT

public:
    // The reading thread works on copies only and deletes itself, so the preview (and its
    // dialog) may go away while a read still runs; the result is then dropped. `automation` is
    // the Excel that recalculates the workbook first, as in a conversion.
    explicit MappingPreview(ExcelAutomationFactory automation = default_excel_automation_factory(),
                            QObject* parent = nullptr);

    // Why `workbook` (trimmed) is not read with `form`, or empty text: the workbook as a
    // conversion refuses it (none, missing, no .xlsx or .xlsm), then the form as "Speichern"
    // refuses it.
    static QString refusal(const MappingValues& form, const QString& workbook);

    // Reads `workbook` with `form` applied to `loaded` (the mapping file as the dialog read it) and
    // the seller data of a conversion. A refusal is reported before start returns; a read
    // reports when its thread has ended.
    void start(const MappingValues& form, const YAML::Node& loaded, const SellerConfig& seller, const QString& workbook);

    // Whether the newest start is a read that has not reported yet.
    bool running() const { return running_; }

signals:
    // On the GUI thread, once per start that was not overtaken by a newer one.
    void finished(const tabulon::PreviewOutcome& outcome);

private:
    void _report(quint64 sequence, const PreviewOutcome& outcome);

    ExcelAutomationFactory automation_;
    quint64 sequence_ = 0;
    bool running_ = false;
};

}  // namespace tabulon
