// The desktop program: the command line first (help and usage errors need no display), then the
// application, the company store, the log and the main window, and the GUI loop until the
// window is closed.

#include "tabulon_gui/command_line.h"
#include "tabulon_gui/desktop_program.h"
#include "tabulon_gui/profiles/store_locations.h"

#include <QApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

using namespace tabulon;

void print(std::FILE* stream, const QString& text)
{
    QTextStream(stream) << text;
}

QStringList arguments_of(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace

int main(int argc, char** argv)
{
    const CommandLine command_line = CommandLine::parse(arguments_of(argc, argv));
    if (command_line.help) {
        print(stdout, CommandLine::HELP);
        return 0;
    }
    if (!command_line.error.isEmpty()) {
        print(stderr, CommandLine::USAGE + QStringLiteral("Tabulon: Fehler: %1\n").arg(command_line.error));
        return 2;
    }

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tabulon"));
    try {
        DesktopProgram program(locate_store(QCoreApplication::applicationDirPath()), command_line);
        program.window().show();
        const int status = QApplication::exec();
        // A conversion still running is abandoned: its thread must not outlive the
        // application objects it uses, so the process ends here without tearing them down.
        if (program.window().conversion_running())
            std::quick_exit(status);
        return status;
    } catch (const std::exception& error) {
        print(stderr, QStringLiteral("Tabulon kann nicht starten: %1\n").arg(QString::fromUtf8(error.what())));
        return 1;
    }
}
