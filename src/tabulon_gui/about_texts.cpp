/*
 * Holds the texts of the about dialog's license, privacy and open-source tabs as plain German
 * text. The first two are fixed literals. The open-source text is assembled once, during static
 * initialization, from the constexpr table of libraries, and the dialog only reads the finished
 * strings.
 */
#include "tabulon_gui/about_texts.h"

#include <array>

namespace tabulon {

namespace {

// One entry of the open-source notice; all four fields are UTF-8 literals that open_source_text
// converts.
struct Library {
    const char* name;
    const char* rights_holder;
    const char* terms;
    const char* home_page;
};

// Exactly the libraries that the programs link; keep in step with the CMake targets.
constexpr std::array<Library, 8> LIBRARIES = {{
    {"Qt 6 (Core, Gui, Widgets)", "Copyright (C) The Qt Company Ltd. und andere Mitwirkende",
     "GNU Lesser General Public License, Version 3 (LGPL-3.0)", "https://www.qt.io/"},
    {"libxml2", "Copyright (C) Daniel Veillard und die libxml2-Mitwirkenden", "MIT-Lizenz",
     "https://gitlab.gnome.org/GNOME/libxml2"},
    {"qpdf", "Copyright (C) Jay Berkenbilt und die qpdf-Mitwirkenden", "Apache License, Version 2.0",
     "https://qpdf.sourceforge.io/"},
    {"yaml-cpp", "Copyright (C) Jesse Beder", "MIT-Lizenz", "https://github.com/jbeder/yaml-cpp"},
    {"JSON for Modern C++ (nlohmann/json)", "Copyright (C) Niels Lohmann", "MIT-Lizenz",
     "https://github.com/nlohmann/json"},
    {"libzip", "Copyright (C) Dieter Baron und Thomas Klausner", "BSD-3-Clause-Lizenz", "https://libzip.org/"},
    {"libcurl", "Copyright (C) Daniel Stenberg und die curl-Mitwirkenden", "curl-Lizenz (MIT-artig)",
     "https://curl.se/"},
    {"QtKeychain", "Copyright (C) Frank Osterfeld und die QtKeychain-Mitwirkenden", "BSD-3-Clause-Lizenz",
     "https://github.com/frankosterfeld/qtkeychain"},
}};

// Builds the notice: a heading and one sentence, then, for each library in table order, a blank
// line, a separator, and the name, rights holder, "Lizenz: " with the terms, and home page, each
// on its own line.
QString open_source_text()
{
    // The string ends in a newline, so each block's leading newline leaves one blank line before
    // its separator.
    QString text = QStringLiteral(
        "Open-Source-Komponenten\n"
        "Tabulon verwendet die folgenden Bibliotheken unter den jeweils genannten Lizenzen.\n");
    for (const Library& library : LIBRARIES) {
        // The separator is 68 copies of one character, the same for every block, so the blocks
        // line up in the monospaced tab.
        text += QStringLiteral("\n") + QString(68, QChar(0x2500)) + QStringLiteral("\n");
        // fromUtf8 keeps any non-ASCII letters an entry holds. Adding a library also means raising
        // the table's size of 8, since extra initializers do not compile.
        text += QString::fromUtf8(library.name) + QStringLiteral("\n");
        text += QString::fromUtf8(library.rights_holder) + QStringLiteral("\n");
        text += QStringLiteral("Lizenz: ") + QString::fromUtf8(library.terms) + QStringLiteral("\n");
        text += QString::fromUtf8(library.home_page) + QStringLiteral("\n");
    }
    return text;
}

}  // namespace

// The end-user agreement, in numbered sections separated by blank lines. It is shown verbatim in a
// plain-text tab, so layout comes from newlines only and each paragraph is one line left to wrap.
const QString LICENSE_AGREEMENT_TEXT = QStringLiteral(
    "Lizenzvertrag für Tabulon (Endbenutzer)\n"
    "\n"
    "1. Gegenstand\n"
    "Nordhalm räumt Ihnen das einfache, nicht übertragbare Recht ein, Tabulon auf den Rechnern Ihres "
    "Unternehmens zu installieren und zu nutzen, um aus Ihren Excel-Rechnungen elektronische Rechnungen "
    "(ZUGFeRD/Factur-X und XRechnung) zu erzeugen, zu speichern und zu versenden.\n"
    "\n"
    "2. Ihre Daten\n"
    "Die Rechnungen, Einstellungen und Vorlagen, die Sie mit Tabulon bearbeiten, bleiben Ihr Eigentum. "
    "Tabulon verarbeitet sie ausschließlich auf Ihrem Rechner (siehe Reiter „Datenschutz“).\n"
    "\n"
    "3. Prüfpflicht\n"
    "Tabulon übernimmt die Werte aus Ihrer Excel-Datei und prüft die erzeugten Dateien gegen die Regeln der "
    "EN 16931. Für den Inhalt Ihrer Rechnungen, insbesondere Beträge, Steuersätze und Pflichtangaben nach "
    "§ 14 UStG, sind Sie verantwortlich. Bitte prüfen Sie jede Rechnung vor dem Versand.\n"
    "\n"
    "4. Einschränkungen\n"
    "Sie dürfen Tabulon nicht vermieten, weiterverkaufen oder in veränderter Form weitergeben. Die "
    "mitgelieferten Open-Source-Bibliotheken unterliegen ihren eigenen Lizenzen (Reiter „Open-Source“); "
    "deren Rechte bleiben unberührt.\n"
    "\n"
    "5. Gewährleistung und Haftung\n"
    "Es gelten die gesetzlichen Bestimmungen. Für leichte Fahrlässigkeit haftet Nordhalm nur bei Verletzung "
    "wesentlicher Vertragspflichten und begrenzt auf den vorhersehbaren, vertragstypischen Schaden. Die "
    "Haftung für Vorsatz, grobe Fahrlässigkeit und für Schäden an Leben, Körper oder Gesundheit bleibt "
    "unberührt.\n"
    "\n"
    "6. Schlussbestimmungen\n"
    "Es gilt deutsches Recht. Sollte eine Bestimmung unwirksam sein, bleibt der Vertrag im Übrigen wirksam.\n");

// The privacy note, shown verbatim on its tab. Bullets are literal characters and each paragraph
// is a single line, since the tab does no formatting. Its statements about stored files, the
// credential store and mail sending are text only and do not change when that behaviour does.
const QString PRIVACY_TEXT = QStringLiteral(
    "Datenschutzhinweis\n"
    "\n"
    "Tabulon arbeitet vollständig auf Ihrem Rechner. Es gibt kein Benutzerkonto, keine Cloud, keine "
    "Nutzungsstatistik und keine automatische Update-Abfrage.\n"
    "\n"
    "Was Tabulon auf Ihrem Rechner speichert\n"
    "• Je Firma eine config.yaml (Verkäuferdaten, Ausgabe-Ordner, E-Mail-Zugang ohne Passwort) und eine "
    "excel_mapping.yaml im Ordner „firmen“ des Tabulon-Datenordners; dazu companies.json mit der aktiven Firma.\n"
    "• Das SMTP-Passwort im Anmeldedaten-Speicher Ihres Betriebssystems (Windows-Anmeldeinformationsverwaltung, "
    "macOS-Schlüsselbund, Secret Service unter Linux), nie in einer Datei.\n"
    "• Die erzeugten Rechnungen (PDF, XML) im Ausgabe-Ordner und eine Kopie im Archiv-Ordner, die Sie in den "
    "Einstellungen festlegen.\n"
    "• Das Protokoll nur im Programmfenster; es wird beim Beenden verworfen.\n"
    "\n"
    "Was Tabulon wohin sendet\n"
    "• Nur wenn Sie „Per E-Mail versenden“ einschalten: die Rechnung als Anhang an die E-Mail-Adresse des "
    "Kunden, über den SMTP-Server, den Sie unter „Einstellungen … → E-Mail“ eingetragen haben. Dabei meldet sich "
    "Tabulon mit Ihrem Benutzernamen und Passwort verschlüsselt (TLS) an diesem Server an.\n"
    "• Sonst nichts. Die Prüfung der Rechnungen (auch mit dem KoSIT-Prüftool, wenn eingerichtet) läuft auf "
    "Ihrem Rechner.\n"
    "\n"
    "Auf Windows öffnet Tabulon Ihre Excel-Datei in Microsoft Excel auf Ihrem Rechner, um Formeln neu zu "
    "berechnen und das Rechnungsblatt als PDF auszugeben. Ihre Excel-Datei wird dabei nicht verändert.\n"
    "\n"
    "Die personenbezogenen Daten Ihrer Kunden in den Rechnungen verarbeiten Sie als Verantwortlicher im "
    "Sinne der DSGVO; Nordhalm erhält davon nichts.\n");

// Built during static initialization from LIBRARIES, which as constexpr data is
// constant-initialized before it; the dialog reads the result only when it is constructed.
const QString OPEN_SOURCE_TEXT = open_source_text();

}  // namespace tabulon
