#pragma once

#include "pipeline/pipeline_result.h"
#include "pipeline/tabulon_pipeline.h"
#include "tabulon_gui/conversion_job.h"

#include <QObject>
#include <QString>

namespace tabulon {

// Runs one conversion on a thread of its own and reports through signals only; it never touches
// a widget and never waits for the GUI thread. Create it with new and without a parent, connect
// queued, then start it: the worker and its thread delete themselves when the run has ended, so
// a window that goes away during a run leaves it to finish unobserved, and a program that ends
// meanwhile does not wait for it.
class ConversionWorker : public QObject
{
    Q_OBJECT

public:
    ConversionWorker(ConversionJob job, PipelineOptions options);

    // Starts the run on a new thread. Call once.
    void start();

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
