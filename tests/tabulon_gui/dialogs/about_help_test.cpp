/*
 * GUI tests for the about dialog and the help button, driven through DialogHarness's app, its
 * scripted message boxes and the desktop calls it records. Two further tests read the shipped help
 * page straight from the source tree. The about test opens the modal dialog through the about_link
 * button. It checks the dialog's tabs, its version label against the window footer, and that its
 * three texts ignore typing, then closes it. The help test checks which page reaches the browser
 * as a help file appears first in the data root and then in the resource folder.
 */
#include "dialog_harness.h"

#include "tabulon_gui/about_dialog.h"
#include "tabulon_gui/app_version.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>

using namespace tabulon;
using namespace tabulon::test;

TEST_F(DialogHarness, TheAboutDialogShowsTheWindowsVersionAndReadOnlyTexts)
{
    App& app = open_app();
    QTest::mouseClick(app.findChild<QPushButton*>(QStringLiteral("about_link")), Qt::LeftButton);
    auto* about = app.findChild<AboutDialog*>();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("Über Tabulon"));
    // The exact size is compared, so any layout change in AboutDialog that resizes it must update
    // this value.
    EXPECT_EQ(about->size(), QSize(580, 460));
    EXPECT_TRUE(about->isModal());

    auto* tabs = about->findChild<QTabWidget*>();
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Info"), QStringLiteral("Lizenzvertrag"), QStringLiteral("Datenschutz"),
                                   QStringLiteral("Open-Source")}));

    EXPECT_EQ(field<QLabel>(about, "about.Version")->text(), APP_VERSION);
    bool footer_shows_it = false;
    // Every QLabel of the app is scanned, so any label whose text is exactly "Version " plus the
    // dialog's version counts as the footer.
    for (QLabel* label : app.findChildren<QLabel*>())
        footer_shows_it |= label->text() == QStringLiteral("Version ") + field<QLabel>(about, "about.Version")->text();
    EXPECT_TRUE(footer_shows_it);

    const QList<QPlainTextEdit*> texts = about->findChildren<QPlainTextEdit*>();
    ASSERT_EQ(texts.size(), 3);
    for (QPlainTextEdit* text : texts) {
        // Each text's tab is brought to the front before typing. Six letters and a backspace must
        // leave the text unchanged, which shows that read-only blocks deletion as well as
        // insertion.
        tabs->setCurrentWidget(text);
        const QString before = text->toPlainText();
        EXPECT_TRUE(text->isReadOnly());
        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("anders"));
        QTest::keyClick(text, Qt::Key_Backspace);
        EXPECT_EQ(text->toPlainText(), before);
    }
    const QString notices = field<QPlainTextEdit>(about, "about.text.Open-Source")->toPlainText();
    // Exactly eight lines of 68 U+2500 box-drawing characters, each ending in a newline, must
    // appear; this matches the eight libraries checked by name below.
    EXPECT_EQ(notices.count(QString(68, QChar(0x2500)) + QLatin1Char('\n')), 8);
    for (const char* library : {"Qt 6", "libxml2", "qpdf", "yaml-cpp", "nlohmann/json", "libzip", "libcurl", "QtKeychain"})
        EXPECT_TRUE(notices.contains(QString::fromUtf8(library))) << library;

    QTest::mouseClick(about->findChild<QPushButton*>(), Qt::LeftButton);
    // The dialog must leave the app's children, not merely be hidden, for findChild to return
    // null; qWaitFor polls because that may happen after the click returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.findChild<AboutDialog*>() == nullptr; }));
}

TEST_F(DialogHarness, HelpOpensThePageInTheBrowserOrSaysThereIsNone)
{
    App& app = open_app();
    QPushButton* help = nullptr;
    for (QPushButton* button : app.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Hilfe"))
            help = button;
    ASSERT_NE(help, nullptr);

    QTest::mouseClick(help, Qt::LeftButton);
    // With no page in either place, nothing is handed to the browser and a single information box
    // reports the missing documentation.
    EXPECT_TRUE(desktop.browsed.isEmpty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Hilfe"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Dokumentation nicht gefunden."));

    // The data root's page, until the resource folder has one of its own.
    const QString in_root = root() + QStringLiteral("/docs/hilfe.html");
    write(in_root, "<html></html>");
    QTest::mouseClick(help, Qt::LeftButton);
    // The resource path is taken from the store itself, so the test writes wherever the store
    // looks.
    const QString in_resources = store()._asset_path(QStringLiteral("docs/hilfe.html"));
    write(in_resources, "<html></html>");
    QTest::mouseClick(help, Qt::LeftButton);
    // The first click finds only the data root's page. The second prefers the resource folder's
    // page. No further box appears, so the count from the first click stays at one.
    EXPECT_EQ(desktop.browsed, (QStringList{in_root, in_resources}));
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST(HelpPage, TheShippedPageCoversWhatBookkeepersAsk)
{
    // The path is built from TABULON_SOURCE_DIR, so the check reads the file in the source tree
    // and fails when one of these section texts is renamed or removed.
    QFile page(QStringLiteral(TABULON_SOURCE_DIR "/resources/docs/hilfe.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    for (const char* part : {"Erste Schritte", "Feste Zelladressen", "Benannte Bereiche", "Schlüsselwort-Erkennung",
                             "Vorschau", "Zell-Mapping prüfen", "E-Mail-Versand einrichten", "Archiv",
                             "Mapping vorschlagen"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(part))) << part;
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(TABULON_SOURCE_DIR "/resources/docs/mapping_dialog.png")));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(TABULON_SOURCE_DIR "/resources/docs/mapping_vorschlag.png")));
}

TEST(HelpPage, SaysThatNoInvoiceIsReplaced)
{
    QFile page(QStringLiteral(TABULON_SOURCE_DIR "/resources/docs/hilfe.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // simplified() collapses line breaks and runs of spaces into single spaces, so phrases that
    // are wrapped in the HTML still match.
    const QString html = QString::fromUtf8(page.readAll()).simplified();
    // What the file delivery does with a taken name, in the words of its own note.
    for (const char* part : {"<code>_2</code>", "ist bereits unverändert gespeichert – nichts neu geschrieben.",
                             "<code>Zu prüfen</code>", "nie ins Archiv und nie per E-Mail"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(part))) << part;
    // Phrases saying that an existing invoice or archive file is replaced must not appear anywhere
    // on the page.
    EXPECT_FALSE(html.contains(QStringLiteral("ersetzt die neue Datei")));
    EXPECT_FALSE(html.contains(QStringLiteral("Archivdatei existiert bereits")));
}
