#pragma once

#include <QString>

namespace tabulon {

// Where the company profile store keeps its files and where the shipped resources lie. Fixed
// once when the program loads (the CompanyStore it owns).
struct StoreLocations {
    // Holds companies.json, the firmen folder and the legacy single-company files.
    QString data_root;
    // Holds the templates config.yaml and excel_mapping.yaml, assets/ and docs/.
    QString resource_folder;
    // An installed program: the data root is the user's application data folder, created at load
    // and given the templates. A program run from the build tree works in the source tree and
    // creates nothing at load.
    bool packaged = false;
};

// The locations for a program whose executable lies in `program_folder`: packaged when the
// resource folder lies where `cmake --install` puts it relative to the program, else a
// development run with the source tree as data root and its resources/ folder.
StoreLocations locate_store(const QString& program_folder);

// Nordhalm/Tabulon in the user's application data folder: inside %APPDATA% on Windows (the home
// folder when it is not set), Library/Application Support on macOS, the XDG data folder
// elsewhere.
QString packaged_data_root();

}  // namespace tabulon
