#pragma once

#include "invoice_parser/invoice.h"
#include "rule_check/field_sources.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

namespace tabulon {

// The XML syntaxes a run writes; some rules hold for one of them only (the XRechnung rules for
// the UBL file) or are met differently by the two generators.
enum class InvoiceSyntax {
    Cii = 0x1,  // factur-x.xml inside the ZUGFeRD PDF
    Ubl = 0x2,  // the XRechnung XML file
};
Q_DECLARE_FLAGS(InvoiceSyntaxes, InvoiceSyntax)
Q_DECLARE_OPERATORS_FOR_FLAGS(InvoiceSyntaxes)

// One thing the official rules would reject, or that the generators would paper over with a
// placeholder: a German text for a bookkeeper and the rule ids (or business terms) it stands for.
struct RuleFinding {
    // What is wrong, then after " – " what to change in the workbook, the mapping or the settings.
    QString text;
    QStringList rule_ids;

    // "Regelprüfung: <text> (<ids>)".
    QString note() const;

    // The note for an invoice received as a file: what is wrong, without the advice, which points
    // into our own mapping and settings. Cut at the last dash, as the values a finding quotes
    // from the file may hold one.
    QString received_note() const;

    // Whether the official rules reject a file with this finding. The rules the official
    // validation only warns about, and findings named by a business term (a placeholder, a
    // suspicious value), are hints: the invoice stays valid.
    bool is_error() const;
};

// The notes of a run, sorted: what makes the invoice invalid, and what the user should look at.
struct RuleVerdict {
    QStringList errors;
    QStringList hints;
};

// What a rule sees: the invoice about to be written, where its values came from, and the
// syntaxes of this run.
struct RuleContext {
    const Invoice& invoice;
    const FieldSources& sources;
    InvoiceSyntaxes syntaxes;
};

// One rule (or a family of rules that share their test) of the table: appends its findings.
using RuleFunction = void (*)(const RuleContext& context, QList<RuleFinding>& findings);

// Our own check of the EN 16931 and XRechnung business rules that an invoice read from a
// workbook can break, before the files are written. A silent check means the official rules
// pass for the syntaxes checked; the rules themselves stand in a table (invoice_rules.h).
class RuleCheck
{
public:
    explicit RuleCheck(FieldSources sources = FieldSources());

    // Every finding of every rule for the syntaxes given, in the order of the table.
    QList<RuleFinding> findings(const Invoice& invoice, InvoiceSyntaxes syntaxes) const;

    // The notes for the result's warnings: findings whose rule ids a reader warning already
    // names are left out, so no problem is told twice.
    QStringList notes(const Invoice& invoice, InvoiceSyntaxes syntaxes) const;

    // The reader's warnings and the findings, sorted into errors and hints. A reader warning
    // that names the rule of an error finding is that error, told in the reader's words.
    RuleVerdict verdict(const Invoice& invoice, InvoiceSyntaxes syntaxes) const;

private:
    FieldSources sources_;
};

}  // namespace tabulon
