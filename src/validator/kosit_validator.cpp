/*
 * Runs the KoSIT validator as a Java child process on one invoice XML and turns its console output
 * into a ValidationResult. validate_xml checks the configuration, writes the XML into a temporary
 * folder, lets _run start the child and wait for it, and hands the combined output to
 * _parse_output. When a report folder is configured, _copy_reports then copies the report files
 * out before the temporary folder is removed. Problems the user can fix come back as error lines
 * in the result; failures around files and the process start raise ValidatorError.
 */
#include "validator/kosit_validator.h"

#include "platform/logging.h"
#include "validator/validator_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tabulon {

namespace {

// Builds messages such as "Bericht C:\reports\x.html: konnte nicht kopiert werden", with the path
// written in the platform's separators.
QString describe(const QString& what, const QString& path, const QString& reason)
{
    return QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), reason);
}

}  // namespace

// An empty Java path falls back to "java", which _run looks up on the PATH. An empty report folder
// counts as none, so no reports are copied.
KoSITValidator::KoSITValidator(QString jar_path, QString scenario_path, QString java_path,
                               std::optional<QString> report_directory, bool enabled,
                               std::chrono::milliseconds timeout)
    : jar_path_(std::move(jar_path))
    , scenario_path_(std::move(scenario_path))
    , java_path_(java_path.isEmpty() ? QStringLiteral("java") : std::move(java_path))
    , report_directory_(report_directory && !report_directory->isEmpty() ? std::move(report_directory)
                                                                         : std::nullopt)
    , enabled_(enabled)
    , timeout_(timeout)
{
}

// Example: "RE/17 ä#" becomes "RE-17_ä_", then "RE-17_ä" once the underscores at the ends are
// trimmed. Slashes and backslashes become "-", so the name never adds a folder level to the paths
// built from it.
QString KoSITValidator::_invoice_name(const QString& invoice_number)
{
    // Code points, not UTF-16 units: a character outside the BMP is one character, kept when
    // it is a letter or digit and otherwise replaced by a single "_".
    QString name;
    for (const uint code_point : invoice_number.toUcs4()) {
        char32_t ch = code_point;
        if (ch == U'/' || ch == U'\\') {
            ch = U'-';
        } else if (!QChar::isLetter(ch) && !QChar::isDigit(ch) && ch != U'-' && ch != U'_') {
            ch = U'_';
        }
        name += QString::fromUcs4(&ch, 1);
    }
    // Only underscores at the two ends are trimmed, never hyphens. An empty input, or one made
    // only of replaced characters, gives an empty name, and the file names then begin with
    // "rechnung_." or a bare "_".
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && name.at(start) == QLatin1Char('_')) {
        ++start;
    }
    while (end > start && name.at(end - 1) == QLatin1Char('_')) {
        --end;
    }
    return name.mid(start, end - start);
}

// Validity comes from the first rule that applies. A success line wins, then a "not valid" line,
// and only when the output has neither does the exit status decide, with 0 meaning valid.
ValidationResult KoSITValidator::_parse_output(const QString& output, int exit_status)
{
    static const QRegularExpression SUCCESSFUL(QStringLiteral("Processing of .+ was successful"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression NOT_VALID(QStringLiteral("is not valid"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ERROR_LINE(QStringLiteral("\\[ERROR\\]|\\[FATAL\\]|error:"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression WARNING_LINE(QStringLiteral("\\[WARN\\]|warning:"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression INFO_LINE(QStringLiteral("\\[INFO\\]"), QRegularExpression::CaseInsensitiveOption);
    // Only one bracketed tag at the very start of a line is stripped: "[ERROR] [rule] text"
    // becomes "[rule] text", and "x error: y" is kept whole.
    static const QRegularExpression LEADING_GROUP(QStringLiteral("^\\[[^\\]]*\\] *"));
    // CRLF, CR and LF all split lines, so output with any line ending gives the same lines.
    static const QRegularExpression LINE_BREAK(QStringLiteral("\\r\\n|\\r|\\n"));

    ValidationResult result;
    result.raw_output = output;
    if (SUCCESSFUL.match(output).hasMatch()) {
        result.valid = true;
    } else if (NOT_VALID.match(output).hasMatch()) {
        result.valid = false;
    } else {
        result.valid = exit_status == 0;
    }

    // Each line lands in at most one list, checked as errors, then warnings, then infos. A line
    // holding both "[ERROR]" and "warning:" therefore counts as an error, and lines matching none
    // are dropped.
    for (const QString& line : output.split(LINE_BREAK)) {
        QStringList* target = nullptr;
        if (ERROR_LINE.match(line).hasMatch()) {
            target = &result.errors;
        } else if (WARNING_LINE.match(line).hasMatch()) {
            target = &result.warnings;
        } else if (INFO_LINE.match(line).hasMatch()) {
            target = &result.infos;
        } else {
            continue;
        }
        // A line that is only a tag, such as "[INFO]", leaves an empty message and is not kept.
        const QString message = QString(line).remove(LEADING_GROUP).trimmed();
        if (!message.isEmpty()) {
            target->append(message);
        }
    }
    return result;
}

bool KoSITValidator::_run(const QStringList& arguments, QString& output, int& exit_status,
                          ValidationResult& result) const
{
    // A value containing a path separator is used as given. A bare name is searched on the PATH,
    // where findExecutable returns an empty string when nothing is found, and the check below
    // turns that into the "Java nicht gefunden" error.
    QString program = java_path_;
    if (!program.contains(QLatin1Char('/')) && !program.contains(QLatin1Char('\\'))) {
        program = QStandardPaths::findExecutable(java_path_);
    }
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        result.errors << QStringLiteral("Java nicht gefunden: ") + java_path_;
        return false;
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Standard output and standard error are read separately and joined afterwards, standard
    // output first, so lines of the two streams are never mixed.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QIODevice::ReadOnly);
    // waitForStarted waits up to Qt's default of 30 seconds. Only FailedToStart is reported as
    // missing Java; any other start error raises ValidatorError.
    if (!process.waitForStarted()) {
        if (process.error() == QProcess::FailedToStart) {
            result.errors << QStringLiteral("Java nicht gefunden: ") + java_path_;
            return false;
        }
        throw ValidatorError(
            QStringLiteral("KoSIT-Validator konnte nicht gestartet werden: %1").arg(process.errorString()).toStdString());
    }
    // The time limit counts from the start. After the kill, the second wait has no limit. The
    // message gives whole seconds by truncation, so a limit of 1500 ms shows as 1.
    if (!process.waitForFinished(static_cast<int>(timeout_.count()))) {
        process.kill();
        process.waitForFinished();
        result.errors << QStringLiteral("KoSIT-Validator Timeout nach %1 Sekunden.")
                             .arg(std::chrono::duration_cast<std::chrono::seconds>(timeout_).count());
        return false;
    }
    output = QString::fromLocal8Bit(process.readAllStandardOutput())
             + QString::fromLocal8Bit(process.readAllStandardError());
    // A crash gives -1, so _parse_output counts the run as invalid unless the output itself says
    // otherwise.
    exit_status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return true;
}

void KoSITValidator::_copy_reports(const QString& reports_folder, const QString& invoice_name,
                                   ValidationResult& result) const
{
    // Called only when report_directory_ is set; it is dereferenced without a check.
    const QString target = *report_directory_;
    if (!QDir().mkpath(target)) {
        throw ValidatorError(describe(QStringLiteral("Berichtsordner"), target,
                                      QStringLiteral("konnte nicht angelegt werden")).toStdString());
    }
    // Only plain files directly inside the reports folder are taken, hidden ones included,
    // symbolic links and subfolders left out, sorted by name.
    const QFileInfoList reports =
        QDir(reports_folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& report : reports) {
        // Each copy gets the invoice name as a prefix, for example "RE-17_report.xml". An existing
        // file of that name is removed first, because QFile::copy does not overwrite.
        const QString copy = QDir(target).filePath(invoice_name + QLatin1Char('_') + report.fileName());
        if (QFileInfo::exists(copy) && !QFile::remove(copy)) {
            throw ValidatorError(describe(QStringLiteral("Bericht"), copy,
                                          QStringLiteral("konnte nicht überschrieben werden")).toStdString());
        }
        if (!QFile::copy(report.filePath(), copy)) {
            throw ValidatorError(describe(QStringLiteral("Bericht"), copy,
                                          QStringLiteral("konnte nicht kopiert werden")).toStdString());
        }
        // report_path ends up as the last file in name order; with no report files it stays unset.
        result.report_path = copy;
    }
}

ValidationResult KoSITValidator::validate_xml(const QByteArray& xml, const QString& invoice_number)
{
    // A disabled validator counts as valid, with only an info line and no output.
    if (!enabled_) {
        qCInfo(lc_validator).noquote() << QStringLiteral("KoSIT-Validator deaktiviert – überspringe Validierung.");
        ValidationResult result;
        result.valid = true;
        result.infos << QStringLiteral("Validator deaktiviert");
        return result;
    }
    // A missing JAR or scenario gives an invalid result with one error, and no process is started.
    if (!QFileInfo::exists(jar_path_)) {
        qCCritical(lc_validator).noquote() << QStringLiteral("KoSIT-JAR nicht gefunden: %1").arg(jar_path_);
        ValidationResult result;
        result.errors << QStringLiteral("JAR nicht gefunden: ") + jar_path_;
        return result;
    }
    if (!QFileInfo::exists(scenario_path_)) {
        qCCritical(lc_validator).noquote() << QStringLiteral("scenario.xml nicht gefunden: %1").arg(scenario_path_);
        ValidationResult result;
        result.errors << QStringLiteral("scenarios.xml nicht gefunden: ") + scenario_path_;
        return result;
    }

    // Removed with everything in it when this function is left, whichever way.
    QTemporaryDir work(QDir(QDir::tempPath()).filePath(QStringLiteral("tabulon-kosit-XXXXXX")));
    if (!work.isValid()) {
        throw ValidatorError(
            QStringLiteral("Temporärer Ordner konnte nicht angelegt werden: %1").arg(work.errorString()).toStdString());
    }
    const QString invoice_name = _invoice_name(invoice_number);
    const QString xml_path = work.filePath(QStringLiteral("rechnung_") + invoice_name + QStringLiteral(".xml"));
    const QString reports_folder = work.filePath(QStringLiteral("reports"));
    // QSaveFile writes to a side file, and only commit() moves it into place. A short write is
    // treated like a failed open.
    QSaveFile file(xml_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size() || !file.commit()) {
        throw ValidatorError(
            describe(QStringLiteral("Datei"), xml_path, file.errorString()).toStdString());
    }
    // The reports folder must exist before the start, because the validator is pointed at it with
    // -o.
    if (!QDir().mkpath(reports_folder)) {
        throw ValidatorError(describe(QStringLiteral("Ordner"), reports_folder,
                                      QStringLiteral("konnte nicht angelegt werden")).toStdString());
    }

    // Every path is a separate argument, so spaces or quotes inside them need no escaping.
    const QStringList arguments = {QStringLiteral("-jar"), jar_path_,      QStringLiteral("-s"), scenario_path_,
                                   QStringLiteral("-o"),   reports_folder, xml_path};
    // The logged line joins with plain spaces and is for reading only. It shows java_path_ as
    // configured, not the resolved program.
    qCDebug(lc_validator).noquote() << QStringLiteral("KoSIT-Validator Aufruf: %1")
                                           .arg((QStringList{java_path_} + arguments).join(QLatin1Char(' ')));

    // When the child did not finish, result stays invalid and holds the error that _run added;
    // otherwise the parsed output replaces it whole.
    ValidationResult result;
    QString output;
    int exit_status = -1;
    if (_run(arguments, output, exit_status, result)) {
        qCDebug(lc_validator).noquote() << QStringLiteral("KoSIT Ausgabe:\n%1").arg(output);
        result = _parse_output(output, exit_status);
        // A ValidatorError from copying leaves the function before the log lines, and the parsed
        // result does not reach the caller.
        if (report_directory_) {
            _copy_reports(reports_folder, invoice_name, result);
        }
    }

    if (result.valid) {
        qCInfo(lc_validator).noquote() << QStringLiteral("✓ Rechnung '%1' ist normkonform.").arg(invoice_number);
    } else {
        qCWarning(lc_validator).noquote() << QStringLiteral("✗ Rechnung '%1' hat Validierungsfehler:\n%2")
                                                 .arg(invoice_number, result.errors.join(QLatin1Char('\n')));
    }
    return result;
}

}  // namespace tabulon
