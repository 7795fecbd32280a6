#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tabulon {

// Whether a file is opened as a received e-invoice (XML or PDF) rather than taken as a workbook:
// on the command line and when dropped on the window.
bool is_received_invoice_file(const QString& path);

// The command line of the desktop program: `tabulon [--excel PFAD] [PFAD]`, where a bare path to
// an XML or PDF file is a received e-invoice to open. Parsed before any window or display is
// needed.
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

    // The workbook to preselect: --excel when given and not empty, else the bare path unless it
    // is a received e-invoice, else empty.
    QString initial_workbook() const;
    // The bare path when it is a received e-invoice to open at start, else empty.
    QString initial_invoice() const;
};

}  // namespace tabulon
