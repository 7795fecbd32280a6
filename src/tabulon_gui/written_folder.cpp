/*
 * Finds the folder a conversion wrote into: that of its PDF, else of its XML, else the configured
 * output folder.
 */
#include "tabulon_gui/written_folder.h"

#include "invoice_parser/company_config.h"
#include "invoice_parser/config_paths.h"

#include <QFileInfo>

namespace tabulon {

QString written_folder(const PipelineResult& result, const QString& config_path)
{
    for (const std::optional<QString>& path : {result.pdf_path, result.xml_path}) {
        // Empty paths are skipped like missing ones.
        if (path && !path->isEmpty())
            return QFileInfo(*path).absolutePath();
    }
    return output_folder(config_path, CompanyConfig::load_or_empty(config_path).output);
}

}  // namespace tabulon
