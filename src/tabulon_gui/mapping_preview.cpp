#include "tabulon_gui/mapping_preview.h"

#include "excel_reader/excel_reader.h"

#include <QThread>

#include <exception>

namespace tabulon {

MappingPreview::MappingPreview(ExcelAutomationFactory automation, QObject* parent)
    : QObject(parent)
    , automation_(std::move(automation))
{
}

void MappingPreview::start(const ExcelMapping& mapping, const SellerConfig& seller, const QString& workbook)
{
    auto outcome = std::make_shared<PreviewOutcome>();
    outcome->workbook = workbook;
    const ExcelReader reader(mapping, seller, automation_);
    QThread* thread = QThread::create([reader, workbook, outcome] {
        try {
            outcome->invoice = reader.read(workbook);
        } catch (const std::exception& error) {
            outcome->error = QString::fromUtf8(error.what());
        }
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    const int job = ++current_job_;
    connect(thread, &QThread::finished, this, [this, job, outcome] { _on_thread_finished(job, outcome); });
    running_ = true;
    thread->start();
}

void MappingPreview::_on_thread_finished(int job, const std::shared_ptr<PreviewOutcome>& outcome)
{
    if (job != current_job_) {
        return;
    }
    running_ = false;
    emit finished(*outcome);
}

}  // namespace tabulon
