// The headless command. For now it offers the inspection of a workbook: what Tabulon reads out
// of it, as JSON, for people writing a mapping and for our own checks.
#include "platform/workbook_error.h"
#include "platform/workbook_inspection.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

void _print_error(const QString& text)
{
    std::fputs((text + u'\n').toUtf8().constData(), stderr);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 2 && arguments[0] == QStringLiteral("--inspect")) {
        try {
            const std::string json = tabulon::inspect_workbook(arguments[1]);
            std::fwrite(json.data(), 1, json.size(), stdout);
            return 0;
        } catch (const tabulon::WorkbookError& error) {
            _print_error(error.message());
            return 1;
        }
    }
    _print_error(QStringLiteral("Aufruf: tabulon-convert --inspect ARBEITSMAPPE"));
    return 2;
}
