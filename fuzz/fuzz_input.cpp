/*
 * Writes each fuzz input into one file in a temporary folder that lives as long as the process,
 * and switches debug, info and warning logging off once.
 */
#include "fuzz_input.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

void fuzz_quiet_logs()
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
        return true;
    }();
    (void)quiet;
}

QString fuzz_input_file(const std::uint8_t* data, std::size_t size, const QString& name)
{
    static QTemporaryDir dir;
    fuzz_quiet_logs();
    const QString path = dir.filePath(name);
    QFile file(path);
    // If the file cannot be opened, the path is still returned, without this input written to it.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    return path;
}
