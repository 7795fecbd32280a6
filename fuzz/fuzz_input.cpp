#include "fuzz_input.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

QString fuzz_input_file(const std::uint8_t* data, std::size_t size, const QString& name)
{
    static QTemporaryDir dir;
    // Debug lines about unusable values would cost more time than the reading itself.
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
        return true;
    }();
    (void)quiet;
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    return path;
}
