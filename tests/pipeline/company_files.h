#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tabulon::test {

// A company's config.yaml and excel_mapping.yaml in a folder of their own, with the output and
// archive folders beside them. The YAML is written as given.
class CompanyFiles
{
public:
    CompanyFiles();

    // A complete seller, output into out/ and archive/, the pattern and formats given, the page
    // source `page_source`, e-mail and validator sections as given (YAML blocks at top level, may
    // be empty).
    void write_config(const QString& pattern = QStringLiteral("RE_{invoice_number}_{date}"),
                      const QString& formats = QStringLiteral("[zugferd, xrechnung_xml]"),
                      const QString& extra = QString());
    void write_mapping(const QString& yaml);

    QString config_path() const { return dir_.filePath(QStringLiteral("config.yaml")); }
    QString mapping_path() const { return dir_.filePath(QStringLiteral("excel_mapping.yaml")); }
    QString output_dir() const { return dir_.filePath(QStringLiteral("out")); }
    QString archive_dir() const { return dir_.filePath(QStringLiteral("archive")); }
    QString path(const QString& name) const { return dir_.filePath(name); }

    // pdf.page_source of write_config. The tests here look at the invoice's content as the own
    // layout draws it; an office program's print has tests of its own.
    QString page_source = QStringLiteral("own_layout");

private:
    QTemporaryDir dir_;
};

// The `seller` section of a company whose invoices pass the rules, as YAML.
QString complete_seller();

// The fixed-cell mapping that matches write_invoice_workbook.
QString fixed_cell_mapping();

// A small invoice workbook, sheet "Rechnung": number in B1, date in B2, buyer in B3 to B7
// (name, street, postcode, city, e-mail), payment terms in B8, lines from row 10 (A position, B description,
// C quantity, D unit, E price, F total as a formula with its value).
void write_invoice_workbook(const QString& path, const QString& buyer_email = QStringLiteral("einkauf@kunde.example"),
                            const QString& invoice_number = QStringLiteral("RE-2025-0007"));

}  // namespace tabulon::test
