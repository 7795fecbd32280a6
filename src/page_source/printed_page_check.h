#pragma once

#include "platform/process_runner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

namespace tabulon {

// Whether an office program's page shows what the XML states. The workbook and the mapping are
// two sources of one invoice: a mapping that points one row too low gives an XML whose amount
// due the customer never sees on the page.
class PrintedPageCheck
{
public:
    static constexpr std::chrono::milliseconds PDFTOTEXT_TIMEOUT{30'000};

    explicit PrintedPageCheck(ProcessRunner& runner);

    // One hint for each of the invoice number and the amount due (a German number such as
    // "2.335,90", shown with or without the thousands points) that the text of `pdf` lacks; the
    // amount's currency is named by its code, EUR as "€". Nothing when the text cannot be read
    // (no pdftotext): the check is a help, not a condition.
    QStringList hints(const QByteArray& pdf, const QString& invoice_number, const QString& amount_due,
                      const QString& currency) const;

    // The hints for a page text already read.
    static QStringList _hints_for_text(const QString& text, const QString& invoice_number, const QString& amount_due,
                                       const QString& currency);

private:
    ProcessRunner& runner_;
};

}  // namespace tabulon
