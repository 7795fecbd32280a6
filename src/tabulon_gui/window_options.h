#pragma once

#include <QString>

namespace tabulon {

// The choices of the main window that belong to the active company's config.yaml: the output
// folder and the three stored boxes. (The open-after box is never stored.)
struct WindowOptions {
    QString output_folder;
    bool zugferd = true;
    bool xrechnung = false;
    bool email = false;

    // The values the window shows for the configuration file at `config_path`: the documented
    // defaults where a key is missing, and for a file that is missing, unreadable or broken.
    static WindowOptions from_config(const QString& config_path);

    // Writes these choices into the configuration file at `config_path`: output.directory,
    // output.archive_directory (the folder's sub-folder Archiv), output.formats and
    // email.enabled. Every other key stays as read; the file is written whole. A missing file is
    // created. Raises ConfigError naming the file when it cannot be parsed or written; the file
    // is then unchanged.
    void _sync_config(const QString& config_path) const;
};

// The archive folder that belongs to an output folder: its sub-folder Archiv (the relative path
// Archiv for an empty folder).
QString archive_folder_for(const QString& output_folder);

}  // namespace tabulon
