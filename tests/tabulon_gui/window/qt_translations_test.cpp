// Qt's own texts (standard buttons of message boxes and file choosers) in German.

#include "tabulon_gui/desktop_program.h"
#include "tabulon_gui/qt_translations.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tabulon::test {

namespace {

QString qt_german_file()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm";
}

// The texts of a question box's standard buttons, without their shortcut marks.
QStringList standard_button_texts()
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QStringList texts;
    for (const QMessageBox::StandardButton button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
        texts << box.button(button)->text().remove('&');
    return texts;
}

}  // namespace

TEST(QtTranslations, TheStartedProgramShowsQtsButtonsInGerman)
{
    if (!QFile::exists(qt_german_file()))
        GTEST_SKIP() << "qtbase_de.qm fehlt: scripts/bootstrap installiert qt6-translations-l10n";
    EXPECT_EQ(standard_button_texts(), (QStringList{"Yes", "No", "Cancel"}));
    QTemporaryDir dir;
    {
        const DesktopProgram program(StoreLocations{dir.filePath("daten"), dir.filePath("resources"), false},
                                     CommandLine::parse({}));
        EXPECT_EQ(standard_button_texts(), (QStringList{"Ja", "Nein", "Abbrechen"}));
    }
    // The translator belongs to the program and goes with it.
    EXPECT_EQ(standard_button_texts(), (QStringList{"Yes", "No", "Cancel"}));
}

TEST(QtTranslations, APackagedRunTakesTheFileBesideTheProgramFirst)
{
    if (!QFile::exists(qt_german_file()))
        GTEST_SKIP() << "qtbase_de.qm fehlt: scripts/bootstrap installiert qt6-translations-l10n";
    QTemporaryDir dir;
    const QString beside = dir.filePath("share/tabulon/translations/qtbase_de.qm");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(beside).path()));
    ASSERT_TRUE(QFile::copy(qt_german_file(), beside));

    QTranslator packaged;
    ASSERT_TRUE(load_qt_translations(packaged, StoreLocations{dir.filePath("daten"), dir.filePath("share/tabulon"), true}));
    EXPECT_EQ(QFileInfo(packaged.filePath()).canonicalFilePath(), QFileInfo(beside).canonicalFilePath());

    // A development run, or a packaged one without the file, finds Qt's own.
    for (const bool packaged_run : {false, true}) {
        QTranslator translator;
        ASSERT_TRUE(load_qt_translations(translator, StoreLocations{dir.filePath("daten"), dir.filePath("leer"), packaged_run}));
        EXPECT_EQ(QFileInfo(translator.filePath()).canonicalFilePath(), QFileInfo(qt_german_file()).canonicalFilePath());
    }
}

}  // namespace tabulon::test
