// Start-up of the desktop program: the company store's locations, logging, the command line and
// the company store's initialisation, in this order.

#include "platform/logging.h"
#include "tabulon_gui/profiles/company_store.h"
#include "tabulon_gui/profiles/store_locations.h"

#include <QApplication>
#include <QDebug>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

using namespace tabulon;

const QString PROGRAM_NAME = QStringLiteral("Tabulon");
const QString USAGE = QStringLiteral("Aufruf: Tabulon [-h] [--excel PFAD]\n");
const QString HELP = USAGE + QStringLiteral(
    "\n"
    "Erzeugt ZUGFeRD/XRechnung aus einer Excel-Datei.\n"
    "\n"
    "Optionen:\n"
    "  -h, --help    diese Hilfe anzeigen und beenden\n"
    "  --excel PFAD  Excel-Datei beim Start vorauswählen (z. B. aus Excel-Add-in).\n");

struct CommandLine {
    bool help = false;
    QString error;  // set: the command line is unusable
    std::optional<QString> excel;
    std::optional<QString> positional;

    // The workbook to preselect: --excel when given and not empty, else the bare path.
    QString initial_workbook() const
    {
        if (excel && !excel->isEmpty())
            return *excel;
        return positional.value_or(QString());
    }
};

bool looks_like_option(const QString& argument)
{
    return argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-");
}

CommandLine parse_command_line(const QStringList& arguments)
{
    CommandLine line;
    bool options_ended = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!options_ended && argument == QLatin1String("--")) {
            options_ended = true;
        } else if (!options_ended && (argument == QLatin1String("-h") || argument == QLatin1String("--help"))) {
            line.help = true;
            return line;
        } else if (!options_ended && argument == QLatin1String("--excel")) {
            if (i + 1 >= arguments.size() || looks_like_option(arguments[i + 1])) {
                line.error = QStringLiteral("Option --excel erwartet einen Pfad");
                return line;
            }
            line.excel = arguments[++i];
        } else if (!options_ended && argument.startsWith(QLatin1String("--excel="))) {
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

void print(std::FILE* stream, const QString& text)
{
    QTextStream(stream) << text;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(PROGRAM_NAME);

    std::optional<CompanyStore> store;
    try {
        store.emplace(locate_store(QCoreApplication::applicationDirPath()));
    } catch (const std::exception& error) {
        print(stderr, QStringLiteral("Tabulon kann nicht starten: %1\n").arg(QString::fromUtf8(error.what())));
        return 1;
    }
    setup_logging();

    const CommandLine command_line = parse_command_line(QCoreApplication::arguments().mid(1));
    if (command_line.help) {
        print(stdout, HELP);
        return 0;
    }
    if (!command_line.error.isEmpty()) {
        print(stderr, USAGE + QStringLiteral("Tabulon: Fehler: %1\n").arg(command_line.error));
        return 2;
    }

    QString active_slug;
    try {
        active_slug = store->_init_companies();
    } catch (const std::exception& error) {
        qCritical().noquote() << QStringLiteral("Tabulon kann nicht starten: %1").arg(QString::fromUtf8(error.what()));
        return 1;
    }

    // Until the main window exists, a start ends by naming what it would show.
    print(stdout, QStringLiteral("Aktive Firma: %1 (%2)\n").arg(store->_company_name(active_slug), active_slug));
    const QString workbook = command_line.initial_workbook();
    if (!workbook.isEmpty())
        print(stdout, QStringLiteral("Excel-Datei: %1\n").arg(workbook));
    return 0;
}
