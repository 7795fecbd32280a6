/*
 * Builds the options card: four named check boxes in a two-column grid under a title, with the
 * open-folder box ticked at start. show_options sets three boxes from WindowOptions and leaves the
 * open-folder box as the user set it.
 */
#include "tabulon_gui/options_card.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

namespace tabulon {

namespace {

// Each box gets its object name and the card_check role property; the parent widget owns it.
QCheckBox* check_box(const QString& text, const QString& name, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setProperty("role", "card_check");
    return box;
}

}  // namespace

OptionsCard::OptionsCard(QWidget* parent)
    : QFrame(parent)
    , zugferd_(check_box(QStringLiteral("ZUGFeRD PDF+XML erzeugen (empfohlen)"), QStringLiteral("zugferd_box"), this))
    , xrechnung_(check_box(QStringLiteral("XRechnung XML zusätzlich speichern"), QStringLiteral("xrechnung_box"), this))
    , email_(check_box(QStringLiteral("Per E-Mail versenden"), QStringLiteral("email_box"), this))
    , open_after_(check_box(QStringLiteral("Ausgabe-Ordner nach Erstellen öffnen"), QStringLiteral("open_after_box"), this))
{
    setProperty("role", "card");
    // Ticked by default; show_options never changes it.
    open_after_->setChecked(true);
    auto* title = new QLabel(QStringLiteral("Optionen"), this);
    title->setProperty("role", "card_title");

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    // Equal stretch keeps both columns the same width; the title spans both.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(zugferd_, 1, 0);
    grid->addWidget(xrechnung_, 1, 1);
    grid->addWidget(email_, 2, 0);
    grid->addWidget(open_after_, 2, 1);
}

void OptionsCard::show_options(const WindowOptions& options)
{
    zugferd_->setChecked(options.zugferd);
    xrechnung_->setChecked(options.xrechnung);
    email_->setChecked(options.email);
}

}  // namespace tabulon
