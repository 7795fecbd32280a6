// The desktop program: the command line first (help and usage errors need no display), then the
// application, the company store, the log and the main window, and the GUI loop until the
// window is closed.

#include "platform/allocator_tuning.h"
#include "tabulon_gui/command_line.h"
#include "tabulon_gui/desktop_program.h"
#include "tabulon_gui/profiles/store_locations.h"

#include <QApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <exception>

namespace {

using namespace tabulon;

void print(std::FILE* stream, const QString& text)
{
    QTextStream(stream) << text;
}

// Good enough to tell help and usage errors before the application exists: the options are
// ASCII. A path may be garbled here on Windows, where argv is in the ANSI code page.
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
    tune_allocator();
    const CommandLine early = CommandLine::parse(arguments_of(argc, argv));
    if (early.help) {
        print(stdout, CommandLine::HELP);
        return 0;
    }
    if (!early.error.isEmpty()) {
        print(stderr, CommandLine::USAGE + QStringLiteral("Tabulon: Fehler: %1\n").arg(early.error));
        return 2;
    }

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tabulon"));
    // The workbook's path as Qt has it: on Windows from the UTF-16 command line, so a name
    // outside the ANSI code page opens.
    const CommandLine command_line = CommandLine::parse(QCoreApplication::arguments().mid(1));
    try {
        // The window waits, when it goes, for a conversion still running; the program then ends
        // normally.
        DesktopProgram program(locate_store(QCoreApplication::applicationDirPath()), command_line);
        program.window().show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        print(stderr, QStringLiteral("Tabulon kann nicht starten: %1\n").arg(QString::fromUtf8(error.what())));
        return 1;
    }
}
