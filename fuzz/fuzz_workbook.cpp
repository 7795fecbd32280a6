// Fuzz target for the workbook reader: any bytes, opened as a workbook file, must give either
// the workbook or a WorkbookError, never a crash, a hang or a runaway allocation.
//
// Built with clang and TABULON_LIBFUZZER=ON it is a libFuzzer target; otherwise main() below
// runs the files and folders given on the command line once, which is how CTest runs the seeds.
#include "workbook/workbook_error.h"
#include "workbook/workbook_inspection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>

namespace {

void _read_bytes(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("eingabe.xlsx"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return;
        }
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    try {
        tabulon::inspect_workbook(path);
    } catch (const tabulon::WorkbookError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    _read_bytes(data, size);
    return 0;
}

#ifndef TABULON_LIBFUZZER
int main(int argc, char* argv[])
{
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const QFileInfo argument(QString::fromLocal8Bit(argv[i]));
        QFileInfoList files;
        if (argument.isDir()) {
            files = QDir(argument.filePath()).entryInfoList(QDir::Files, QDir::Name);
        } else {
            files.append(argument);
        }
        for (const QFileInfo& info : files) {
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(info.filePath()));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size()));
            ++count;
        }
    }
    std::printf("%d inputs read\n", count);
    return count > 0 ? 0 : 1;
}
#endif
