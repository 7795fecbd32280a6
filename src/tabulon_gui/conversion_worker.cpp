/*
 * Runs one prepared job through TabulonPipeline on a pool thread and reports only through signals.
 * The constructor registers the result type so it can travel in a queued signal, and hands the
 * job's looked-up SMTP password to the pipeline options.
 */
#include "tabulon_gui/conversion_worker.h"

#include "platform/logging.h"

#include <exception>

namespace tabulon {

ConversionWorker::ConversionWorker(ConversionJob job, PipelineOptions options)
    : job_(std::move(job))
    , options_(std::move(options))
{
    qRegisterMetaType<PipelineResult>();
    options_.smtp_password = job_.smtp_password;
}

void ConversionWorker::start(QThreadPool& pool)
{
    // The task captures this, so the worker must stay alive until the task has run; it schedules
    // its own deletion only after finished is emitted.
    pool.start([this] {
        _pipeline_thread();
        deleteLater();
    });
}

void ConversionWorker::_pipeline_thread()
{
    PipelineResult result;
    try {
        TabulonPipeline pipeline(job_.config_path, job_.mapping_path, options_);
        // progress is emitted on the worker thread; queued receivers get it on their own thread.
        result = pipeline.process(
            job_.workbook_path, [this](const QString& step, int percent) { emit progress(step, percent); },
            job_.sheet_name);
    } catch (const std::exception& error) {
        log_exception(*QLoggingCategory::defaultCategory(), QStringLiteral("Pipeline-Fehler"), error);
        // Starts again from an empty result, so the error text is all that the failed result
        // carries.
        result = PipelineResult();
        result.error = QString::fromUtf8(error.what());
    }
    emit finished(result);
}

}  // namespace tabulon
