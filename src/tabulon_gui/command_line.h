#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tabulon {

// The command line of the desktop program: `tabulon [--excel PFAD] [PFAD]`. Parsed before any
// window or display is needed.
struct CommandLine {
    static inline const QString USAGE = QStringLiteral("Aufruf: Tabulon [-h] [--excel PFAD]\n");
    static const QString HELP;

    bool help = false;
    // Set: the command line is unusable (usage error, exit status 2).
    QString error;
    std::optional<QString> excel;
    std::optional<QString> positional;

    // The arguments after the program name. -h/--help ends the parse at once; an unknown option,
    // --excel without a value and a second bare path are errors.
    static CommandLine parse(const QStringList& arguments);

    // The workbook to preselect: --excel when given and not empty, else the bare path, else
    // empty.
    QString initial_workbook() const;
};

}  // namespace tabulon
