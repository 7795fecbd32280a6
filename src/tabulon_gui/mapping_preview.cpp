/*
 * Runs one preview read of a workbook with the unsaved form. start numbers the request, checks for
 * a refusal, and builds an ExcelReader from the applied mapping. It then either reports at once or
 * hands a copy of the reader to a QThread that reports when it ends. _report lets only the newest
 * number emit finished, so results of overtaken starts are dropped.
 */
#include "tabulon_gui/mapping_preview.h"

#include "excel_reader/excel_mapping.h"
#include "excel_reader/excel_reader.h"
#include "tabulon_gui/conversion_refusal.h"

#include <QThread>

#include <exception>

namespace tabulon {

MappingPreview::MappingPreview(ExcelAutomationFactory automation, QObject* parent)
    : QObject(parent)
    , automation_(std::move(automation))
{
}

QString MappingPreview::refusal(const MappingValues& form, const QString& workbook)
{
    // The workbook is checked before the form, so a missing workbook is named even when the form
    // also has problems.
    if (const auto refused = ConversionRefusal::check_workbook(workbook.trimmed())) {
        return refused->text;
    }
    return form.input_problem();
}

void MappingPreview::start(const MappingValues& form, const YAML::Node& loaded, const SellerConfig& seller,
                           const QString& workbook)
{
    // Numbering happens before any check, so even a refused start overtakes a read that is still
    // running.
    const quint64 sequence = ++sequence_;
    auto outcome = std::make_shared<PreviewOutcome>();
    outcome->workbook = workbook.trimmed();
    outcome->form = form;
    outcome->refusal = refusal(form, workbook);
    std::optional<ExcelReader> reader;
    if (outcome->refusal.isEmpty()) {
        try {
            // from_yaml or the reader's constructor may throw; reader then stays empty and the
            // error is reported synchronously below.
            reader.emplace(ExcelMapping::from_yaml(form.apply_to(loaded)), seller, automation_);
        } catch (const std::exception& error) {
            // A hand-written key of the file that the reader cannot take.
            outcome->error = QString::fromUtf8(error.what());
        }
    }
    if (!reader) {
        _report(sequence, *outcome);
        return;
    }
    // The lambda captures the reader and the shared outcome by value, so the thread uses nothing
    // that this object owns.
    QThread* thread = QThread::create([reader = *reader, outcome] {
        try {
            outcome->invoice = reader.read(outcome->workbook);
        } catch (const std::exception& error) {
            outcome->error = QString::fromUtf8(error.what());
        }
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // With this as the context object, the slot runs on this object's thread and the connection
    // ends with the object, so a preview destroyed mid-read never reports.
    connect(thread, &QThread::finished, this, [this, sequence, outcome] { _report(sequence, *outcome); });
    running_ = true;
    thread->start();
}

void MappingPreview::_report(quint64 sequence, const PreviewOutcome& outcome)
{
    // An overtaken start leaves running_ alone, because it now describes the newer start.
    if (sequence != sequence_) {
        return;
    }
    running_ = false;
    emit finished(outcome);
}

}  // namespace tabulon
