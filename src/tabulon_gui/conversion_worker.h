#pragma once

#include "pipeline/pipeline_result.h"
#include "pipeline/tabulon_pipeline.h"
#include "tabulon_gui/conversion_job.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

namespace tabulon {

// Runs one conversion on a thread of a pool and reports through signals only; it never touches
// a widget and never waits for the GUI thread. Create it with new and without a parent, connect
// queued, then start it: the worker deletes itself when the run has ended. The run uses the
// application's fonts and painter, so the pool's owner waits for it before the application goes
// (the window's pool: a window that goes away during a run lets it finish unobserved).
class ConversionWorker : public QObject
{
    Q_OBJECT

public:
    ConversionWorker(ConversionJob job, PipelineOptions options);

    // Starts the run on a thread of `pool`. Call once.
    void start(QThreadPool& pool);

signals:
    // A step of the pipeline, in the order the pipeline reports them.
    void progress(const QString& step, int percent);
    // The result, after the last progress report. A failure that the pipeline does not turn
    // into a result itself (building it, an error passing through) is logged as "Pipeline-Fehler"
    // and reported as a failed result with the error's text.
    void finished(const tabulon::PipelineResult& result);

private:
    // Runs on the worker thread.
    void _pipeline_thread();

    ConversionJob job_;
    PipelineOptions options_;
};

}  // namespace tabulon
