/*
 * Hands a PDF to the poppler command-line tools and parses what they print. The constructor writes
 * the bytes to a file under the test home, and every query runs pdftotext or pdffonts on that file
 * through run(). run() turns a timeout, a crash or a nonzero exit into an exception. words() pulls
 * word boxes out of pdftotext's -bbox HTML, and word_boxes() keeps only the rectangles.
 */
#include "pdf_probe.h"

#include "temp_home.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

#include <stdexcept>

namespace tabulon::test {

PdfProbe::PdfProbe(QByteArray pdf)
    : pdf_(std::move(pdf))
    , path_(temp_home() + QStringLiteral("/probe-%1.pdf").arg(QUuid::createUuid().toString(QUuid::Id128)))
{
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf_) != pdf_.size()) {
        throw std::runtime_error("cannot write probe PDF");
    }
}

bool PdfProbe::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty();
}

QString PdfProbe::run(const QString& program, const QStringList& arguments) const
{
    QProcess process;
    process.start(program, arguments);
    // The tool gets 30 seconds; a timeout, a crash or a nonzero exit code throws with the tool's
    // stderr in the message.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error((program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError()))
                                     .toStdString());
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString PdfProbe::text(int page) const
{
    QStringList arguments{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // For page 0 no range is passed, so every page is extracted; otherwise -f and -l limit output
    // to that one page.
    if (page > 0) {
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    }
    // The output file `-` makes pdftotext print to stdout, which run() returns.
    return run(QStringLiteral("pdftotext"), arguments << path_ << QStringLiteral("-"));
}

QStringList PdfProbe::fonts() const
{
    QStringList lines = run(QStringLiteral("pdffonts"), {path_}).split(u'\n', Qt::SkipEmptyParts);
    // The first two lines are the pdffonts column headings and the dashed rule beneath them.
    return lines.mid(2);
}

QList<QPair<QString, QRectF>> PdfProbe::words(int page) const
{
    const QString html = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"),
                              QString::number(page), QStringLiteral("-l"), QString::number(page), path_,
                              QStringLiteral("-")});
    // Groups 1 to 4 are xMin, yMin, xMax and yMax, and group 5 is the word text exactly as written
    // in the HTML, so entities stay undecoded.
    static const QRegularExpression word(QString::fromLatin1(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<QPair<QString, QRectF>> result;
    for (const QRegularExpressionMatch& match : word.globalMatch(html)) {
        const QPointF top_left(match.captured(1).toDouble(), match.captured(2).toDouble());
        const QPointF bottom_right(match.captured(3).toDouble(), match.captured(4).toDouble());
        result.append({match.captured(5), QRectF(top_left, bottom_right)});
    }
    return result;
}

QList<QRectF> PdfProbe::word_boxes(int page) const
{
    QList<QRectF> boxes;
    for (const auto& entry : words(page)) {
        boxes << entry.second;
    }
    return boxes;
}

}  // namespace tabulon::test
