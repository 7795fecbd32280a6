#pragma once

#include "validator/xml_validator.h"

#include <chrono>
#include <optional>

namespace tabulon {

// Runs the official KoSIT validator (a Java program the user installs) on the invoice XML and
// reads its console output. The child gets an argument list, never a shell line, and is killed
// when it runs past the time limit.
class KoSITValidator : public XmlValidator
{
public:
    static constexpr std::chrono::milliseconds DEFAULT_TIMEOUT{60'000};

    KoSITValidator(QString jar_path, QString scenario_path, QString java_path = QStringLiteral("java"),
                   std::optional<QString> report_directory = std::nullopt, bool enabled = true,
                   std::chrono::milliseconds timeout = DEFAULT_TIMEOUT);

    // Disabled, missing JAR or scenario, missing Java and a time-out come back as results; other
    // failures (temporary files, report copies) raise ValidatorError. The temporary folder is
    // removed in every case.
    ValidationResult validate_xml(const QByteArray& xml,
                                  const QString& invoice_number = QStringLiteral("unbekannt")) override;

    // Validity and messages from the validator's console output and exit status.
    static ValidationResult _parse_output(const QString& output, int exit_status);

    // The invoice number reduced to letters, digits, "-" and "_", for the file names.
    static QString _invoice_name(const QString& invoice_number);

private:
    // Runs the child; fills `result` with an error and returns false when it could not finish.
    bool _run(const QStringList& arguments, QString& output, int& exit_status, ValidationResult& result) const;
    void _copy_reports(const QString& reports_folder, const QString& invoice_name, ValidationResult& result) const;

    QString jar_path_;
    QString scenario_path_;
    QString java_path_;
    std::optional<QString> report_directory_;
    bool enabled_;
    std::chrono::milliseconds timeout_;
};

}  // namespace tabulon
