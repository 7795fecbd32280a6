#pragma once

#include "invoice_parser/company_config.h"

#include <QDir>
#include <QString>

namespace tabulon {

// How the paths in a config.yaml are read: by the pipeline, and by the window and the company
// store wherever they open or check the folders a company writes into, so that all of them
// mean the same folder.

// A relative path lies beside config.yaml (in `config_folder`), whichever folder the program
// was started from (a file manager, an Excel add-in). Paths starting with "~", absolute and
// empty paths stay as written.
QString beside_config(const QDir& config_folder, const QString& path);

// "~" alone or at the start of a path ("~/", "~\") stands for the home folder.
QString expand_home(const QString& path);

// The folder a run with the configuration file `config_path` writes its invoices into, absolute
// and cleaned: "eRechnungen" in the home folder when the setting is empty.
QString output_folder(const QString& config_path, const OutputConfig& output);

// The archive folder of that run, absolute and cleaned: the output folder's sub-folder "Archiv"
// when the setting is empty.
QString archive_folder(const QString& config_path, const OutputConfig& output);

}  // namespace tabulon
