#pragma once

#include "pipeline/pipeline_result.h"

#include <QString>

namespace tabulon {

// The folder to show after a run: the one the PDF, else the XML, was written into; for a run
// that wrote neither, the output folder of the configuration at `config_path`, resolved as a
// run resolves it ("~" is the home folder, a relative folder lies beside config.yaml).
QString written_folder(const PipelineResult& result, const QString& config_path);

}  // namespace tabulon
