/*
 * Parses the desktop program's arguments into a CommandLine and decides what a bare path means. A
 * bare path ending in .xml or .pdf, compared case-insensitively, is a received e-invoice; any
 * other bare path is a workbook. parse walks the arguments once, stops at the first help flag or
 * error, and treats everything after "--" as a path.
 */
#include "tabulon_gui/command_line.h"

namespace tabulon {

namespace {

bool looks_like_option(const QString& argument)
{
    // A lone "-" is not an option and ends up as the bare path.
    return argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-");
}

}  // namespace

bool is_received_invoice_file(const QString& path)
{
    return path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) || path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

const QString CommandLine::HELP = CommandLine::USAGE + QStringLiteral(
    "\n"
    "Erzeugt ZUGFeRD/XRechnung aus einer Excel-Datei.\n"
    "\n"
    "Optionen:\n"
    "  -h, --help    diese Hilfe anzeigen und beenden\n"
    "  --excel PFAD  Excel-Datei beim Start vorauswählen (z. B. aus Excel-Add-in).\n"
    "\n"
    "Ein Pfad zu einer .xml- oder .pdf-Datei öffnet sie als empfangene E-Rechnung.\n");

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine line;
    bool options_ended = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // After "--" even arguments starting with "-" fall through to the positional branch; a
        // second "--" becomes a bare path.
        if (!options_ended && argument == QLatin1String("--")) {
            options_ended = true;
        } else if (!options_ended && (argument == QLatin1String("-h") || argument == QLatin1String("--help"))) {
            line.help = true;
            return line;
        } else if (!options_ended && argument == QLatin1String("--excel")) {
            // The next argument must exist and not look like an option, so "--excel --help" is an
            // error, not a path named "--help".
            if (i + 1 >= arguments.size() || looks_like_option(arguments[i + 1])) {
                line.error = QStringLiteral("Option --excel erwartet einen Pfad");
                return line;
            }
            line.excel = arguments[++i];
        } else if (!options_ended && argument.startsWith(QLatin1String("--excel="))) {
            // 8 is the length of "--excel=", so "--excel=a.xlsx" gives "a.xlsx"; "--excel=" gives
            // an empty value.
            line.excel = argument.mid(8);
        } else if (!options_ended && looks_like_option(argument)) {
            line.error = QStringLiteral("unbekannte Option: %1").arg(argument);
            return line;
        } else if (line.positional) {
            line.error = QStringLiteral("überzähliges Argument: %1").arg(argument);
            return line;
        } else {
            line.positional = argument;
        }
    }
    return line;
}

QString CommandLine::initial_workbook() const
{
    // An empty --excel= value falls back to the bare path, e.g. "--excel= book.xlsx" preselects
    // book.xlsx.
    if (excel && !excel->isEmpty())
        return *excel;
    return positional && !is_received_invoice_file(*positional) ? *positional : QString();
}

QString CommandLine::initial_invoice() const
{
    return positional && is_received_invoice_file(*positional) ? *positional : QString();
}

}  // namespace tabulon
