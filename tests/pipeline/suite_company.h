#pragma once

#include <QByteArray>
#include <QString>

namespace tabulon::test {

// What a business would keep to write the invoice that an official UBL example shows: the
// workbook (header fields in column B, lines from row 100, document discounts and surcharges from
// row 60), config.yaml with the seller and its accounts, and excel_mapping.yaml naming every
// cell and column, with the notes and attachments.
struct SuiteCompany {
    QString workbook;
    QString config;
    QString mapping;
};

// Writes the three files for `ubl` into `folder`, attached files into sub-folders of it.
SuiteCompany write_suite_company(const QByteArray& ubl, const QString& folder);

}  // namespace tabulon::test
