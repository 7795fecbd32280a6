/*
 * Puts a mapping proposal into the dialog's line edits and marks each filled one with a tooltip, a
 * colour and a property. clear_proposal_mark undoes those three marks for a single entry.
 */
#include "tabulon_gui/proposal_marks.h"

#include "tabulon_gui/proposal_form.h"

#include <QLineEdit>
#include <QVariant>

namespace tabulon {

namespace {

// The background of a proposed entry the proposer is unsure of.
constexpr char UNSURE_STYLE[] = "QLineEdit { background: #ffe8a3; }";
constexpr char PROPOSAL_PROPERTY[] = "proposal";

// Only line edits with these names are reset before a proposal fills the form. Any other line edit
// keeps its text.
bool names_a_place(const QString& object_name)
{
    return object_name.startsWith(QStringLiteral("fields.")) || object_name.startsWith(QStringLiteral("columns.")) ||
           object_name == u"line_items_table" || object_name == u"start_row" || object_name == u"end_row";
}

}  // namespace

void fill_proposed_entries(QWidget* form, const MappingProposal& proposal)
{
    // The reset runs before filling, so entries the proposal leaves out end up empty instead of
    // keeping their old values.
    for (QLineEdit* entry : form->findChildren<QLineEdit*>()) {
        if (names_a_place(entry->objectName())) {
            entry->clear();
            clear_proposal_mark(entry);
        }
    }
    for (const ProposedFormEntry& proposed : proposal_form_entries(proposal)) {
        auto* entry = form->findChild<QLineEdit*>(proposed.object_name);
        // A proposed name that has no line edit in the form is skipped without notice.
        if (entry == nullptr) {
            continue;
        }
        entry->setText(proposed.text);
        const bool unsure = proposed.confidence == Confidence::Low;
        entry->setToolTip(unsure ? QStringLiteral("Unsicher – bitte prüfen: ") + proposed.reason : proposed.reason);
        entry->setStyleSheet(unsure ? QString::fromLatin1(UNSURE_STYLE) : QString());
        entry->setProperty(PROPOSAL_PROPERTY, unsure ? QStringLiteral("unsicher") : QStringLiteral("sicher"));
    }
}

void clear_proposal_mark(QLineEdit* entry)
{
    entry->setToolTip(QString());
    entry->setStyleSheet(QString());
    // An invalid QVariant removes the dynamic property instead of leaving it set to an empty
    // value.
    entry->setProperty(PROPOSAL_PROPERTY, QVariant());
}

}  // namespace tabulon
