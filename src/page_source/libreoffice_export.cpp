/*
 * Prints a workbook as PDF/A-3b with headless LibreOffice. find_soffice locates the program.
 * export_pdf fills one temporary folder with a renamed copy of the workbook (or a single-sheet
 * copy), a fresh profile pinned to the German locale, and an output folder. It then runs soffice
 * with the command line from _arguments and reads back the PDF that LibreOffice names after the
 * copy. The QTemporaryDir owns every one of these paths, so they exist only until export_pdf
 * returns or throws.
 */
#include "page_source/libreoffice_export.h"

#include "page_source/page_source_error.h"
#include "page_source/single_sheet_copy.h"
#include "platform/logging.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <utility>

namespace tabulon {
namespace {

// PDF/A-3b straight from LibreOffice's own export: fonts embedded, no transparency groups it
// would otherwise add for its charts and shapes.
constexpr char CALC_PDFA3_FILTER[] = R"(pdf:calc_pdf_Export:{"SelectPdfVersion":{"type":"long","value":"3"}})";

// A fresh profile takes the locale of the process, often English on a server or in a terminal,
// and would print a format "#,##0.00 €" as "1,450.00 €"; the workbook's print must look as a
// German Excel shows it.
constexpr char GERMAN_LOCALE_PROFILE[] =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>de-DE</value></prop></item>
</oor:items>
)";

// Uses standard error, else standard output, else the fixed "ohne Meldung", so the message never
// ends in an empty colon.
QString failure_text(const ProcessResult& result)
{
    QString text = result.standard_error.trimmed();
    if (text.isEmpty()) {
        text = result.standard_output.trimmed();
    }
    return text.isEmpty() ? QStringLiteral("ohne Meldung") : text;
}

}  // namespace

// The PATH-style lookup wins over the fixed list. A listed path counts only when it exists and is
// executable, so a stale entry is passed over rather than returned.
QString find_soffice(const QStringList& search_dirs, const QStringList& install_paths)
{
    const QString on_path = QStandardPaths::findExecutable(QStringLiteral("soffice"), search_dirs);
    if (!on_path.isEmpty()) {
        return on_path;
    }
    for (const QString& path : install_paths) {
        if (QFileInfo(path).isExecutable()) {
            return path;
        }
    }
    return {};
}

LibreOfficeExport::LibreOfficeExport(ProcessRunner& runner, QString soffice)
    : runner_(runner), soffice_(std::move(soffice))
{
}

QStringList LibreOfficeExport::_arguments(const QString& profile_dir, const QString& out_dir,
                                          const QString& input) const
{
    // UserInstallation takes a file URL, hence fromLocalFile; FullyEncoded escapes spaces and
    // non-ASCII characters in the temporary path so the whole setting stays one well-formed
    // argument.
    return {QStringLiteral("--headless"),
            QStringLiteral("--norestore"),
            QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile_dir).toString(QUrl::FullyEncoded),
            QStringLiteral("--convert-to"),
            QString::fromLatin1(CALC_PDFA3_FILTER),
            QStringLiteral("--outdir"),
            out_dir,
            input};
}

QByteArray LibreOfficeExport::export_pdf(const QString& workbook_path, const std::optional<QString>& sheet_name)
{
    // Deleted with its contents when the function leaves, by return or by throw.
    const QTemporaryDir work;
    if (!work.isValid()) {
        throw PageSourceError(
            QStringLiteral("Temporärer Ordner für LibreOffice nicht anlegbar: %1").arg(work.errorString()).toStdString());
    }
    // A plain name of our own: LibreOffice names its PDF after the input, and the user's file
    // name may hold anything.
    const QString suffix = QFileInfo(workbook_path).suffix().toLower() == u"xlsm" ? QStringLiteral("xlsm")
                                                                                : QStringLiteral("xlsx");
    const QString input = work.filePath(QStringLiteral("arbeitsmappe.") + suffix);
    // An empty sheet name counts as none, so the whole workbook is copied.
    if (sheet_name && !sheet_name->isEmpty()) {
        write_single_sheet_copy(workbook_path, *sheet_name, input);
    } else if (!QFile::copy(workbook_path, input)) {
        throw PageSourceError(
            QStringLiteral("Arbeitsmappe %1 konnte nicht für LibreOffice kopiert werden").arg(workbook_path).toStdString());
    }
    const QString profile = work.filePath(QStringLiteral("profil"));
    // The locale file is read from <profile>/user/registrymodifications.xcu, so the user folder
    // must exist before it is written.
    if (!QDir().mkpath(profile + QStringLiteral("/user"))) {
        throw PageSourceError(QStringLiteral("Profilordner für LibreOffice nicht anlegbar: %1").arg(profile).toStdString());
    }
    write_whole_file(profile + QStringLiteral("/user/registrymodifications.xcu"), GERMAN_LOCALE_PROFILE);
    const QString out_dir = work.filePath(QStringLiteral("pdf"));
    const ProcessResult result = runner_.run(soffice_, _arguments(profile, out_dir, input), CONVERT_TIMEOUT);

    // The output takes the input's base name, so the input arbeitsmappe.xlsx or arbeitsmappe.xlsm
    // both yield arbeitsmappe.pdf. A zero exit code alone is not enough: the file must exist as
    // well.
    QFile file(QDir(out_dir).filePath(QStringLiteral("arbeitsmappe.pdf")));
    if (result.exit_code != 0 || !file.exists()) {
        throw PageSourceError(
            QStringLiteral("LibreOffice hat kein PDF erzeugt (Exit-Code %1): %2").arg(result.exit_code).arg(failure_text(result)).toStdString());
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw PageSourceError(QStringLiteral("LibreOffice-PDF nicht lesbar: %1").arg(file.errorString()).toStdString());
    }
    const QByteArray pdf = file.readAll();
    // Only the %PDF header is checked. Anything else is rejected here rather than passed on as PDF
    // bytes.
    if (!pdf.startsWith("%PDF")) {
        throw PageSourceError("LibreOffice hat kein gültiges PDF erzeugt");
    }
    if (sheet_name && !sheet_name->isEmpty()) {
        qCInfo(lc_zugferd).noquote() << QStringLiteral("PDF-Export auf Tabellenblatt '%1' beschränkt.").arg(*sheet_name);
    }
    return pdf;
}

}  // namespace tabulon
