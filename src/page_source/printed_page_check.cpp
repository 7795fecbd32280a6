/*
 * Compares a printed invoice PDF with its data by turning the PDF into text with pdftotext through
 * the injected process runner, then looking for the invoice number and the amount due as tokens
 * standing on their own. hints writes the bytes to a temporary file, runs the tool and hands its
 * standard output to _hints_for_text. Any failure on the way is logged at debug level and gives no
 * hints instead of an error.
 */
#include "page_source/printed_page_check.h"

#include "platform/logging.h"

#include <QRegularExpression>
#include <QTemporaryFile>

namespace tabulon {
namespace {

// The shared tail of both hints; it holds a dash outside ASCII, so each use converts it with
// fromUtf8.
constexpr char CHECK_ADVICE[] = " nicht – Arbeitsmappe und Mapping prüfen";

// `text` standing on its own: not inside a longer number or word ("12.335,90", "RE-2025-00421").
bool shows(const QString& page, const QString& pattern)
{
    // `pattern` is inserted unescaped, so callers escape it. The lookbehind rejects a match
    // preceded by a word character, point, comma or hyphen; the lookahead rejects one followed by
    // a word character, or by a point or comma plus a digit. So "2.335,90" is not found inside
    // "12.335,90", "RE-1" is not found in "RE-12", but "335,90." at the end of a sentence still
    // matches.
    return QRegularExpression(QStringLiteral("(?<![\\w.,-])%1(?![\\w]|[.,]\\d)").arg(pattern)).match(page).hasMatch();
}

// The amount with its thousands points optional; the sign is left to the page's own way of
// showing it.
QString amount_pattern(QString amount)
{
    // Only a leading minus is dropped: "-50,00" is searched as "50,00".
    if (amount.startsWith(u'-')) {
        amount.remove(0, 1);
    }
    // Every non-word character is escaped, so "2.335,90" becomes a pattern whose escaped points
    // turn into optional points; it matches both "2.335,90" and "2335,90", while the comma stays
    // literal.
    return QRegularExpression::escape(amount).replace(QStringLiteral("\\."), QStringLiteral("\\.?"));
}

}  // namespace

// The runner is held by reference and must outlive this object.
PrintedPageCheck::PrintedPageCheck(ProcessRunner& runner) : runner_(runner) {}

QStringList PrintedPageCheck::_hints_for_text(const QString& text, const QString& invoice_number,
                                              const QString& amount_due, const QString& currency)
{
    QStringList hints;
    // An empty invoice number is not checked; a given one is escaped because it may contain points
    // or hyphens.
    if (!invoice_number.isEmpty() && !shows(text, QRegularExpression::escape(invoice_number))) {
        hints << QStringLiteral("Das Druckbild zeigt die Rechnungsnummer %1%2").arg(invoice_number, QString::fromUtf8(CHECK_ADVICE));
    }
    if (!shows(text, amount_pattern(amount_due))) {
        // Only an empty currency or "EUR" becomes the euro sign; any other code, such as "USD", is
        // shown as given.
        const QString symbol = currency.isEmpty() || currency == u"EUR" ? QStringLiteral("€") : currency;
        hints << QStringLiteral("Das Druckbild zeigt den Zahlbetrag %1 %2%3").arg(amount_due, symbol, QString::fromUtf8(CHECK_ADVICE));
    }
    return hints;
}

QStringList PrintedPageCheck::hints(const QByteArray& pdf, const QString& invoice_number, const QString& amount_due,
                                    const QString& currency) const
{
    QTemporaryFile file;
    // pdftotext reads from a path, so the bytes must be written in full and flushed before it
    // runs; a short write counts as a failure.
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush()) {
        qCDebug(lc_zugferd).noquote() << QStringLiteral("Druckbild nicht mit der XML verglichen: %1").arg(file.errorString());
        return {};
    }
    try {
        // "-" as the output file sends the text to standard output, where standard_output picks it
        // up; -layout keeps the columns of the page.
        const ProcessResult result = runner_.run(
            QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-layout"), file.fileName(), QStringLiteral("-")},
            PDFTOTEXT_TIMEOUT);
        if (result.exit_code != 0) {
            qCDebug(lc_zugferd).noquote()
                << QStringLiteral("Druckbild nicht mit der XML verglichen: %1").arg(result.standard_error.trimmed());
            return {};
        }
        return _hints_for_text(result.standard_output, invoice_number, amount_due, currency);
    } catch (const ProcessError& error) {
        qCDebug(lc_zugferd).noquote()
            << QStringLiteral("Druckbild nicht mit der XML verglichen: %1").arg(QString::fromUtf8(error.what()));
        return {};
    }
}

}  // namespace tabulon
