/*
 * End-to-end tests of the installed desktop program and its converter. SetUpTestSuite runs cmake
 * --install once, and the prefix it fills is shared by every test, while each test gets a home
 * folder of its own. The run method starts an installed binary with HOME and XDG_DATA_HOME inside
 * that home, a Qt platform chosen by without_display_ and a session bus address that leads
 * nowhere. A program either runs to its end and reports its status and output, or it is killed
 * once a given condition holds, which is how the window is tested. The tests cover the command
 * line, the first start's data root, translations, headless conversion per company and the fonts
 * drawn by the own PDF layout.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// status stays -1 when the program did not exit normally, and a run that was killed on purpose
// reports 0.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// The program as `cmake --install` lays it out, started with a home and data folder of its own.
class InstalledProgram : public ::testing::Test
{
protected:
    // Runs once per suite. An assertion that fails here only leaves this function, so a failed
    // install shows up in the tests that come after.
    static void SetUpTestSuite()
    {
        prefix_ = new QTemporaryDir();
        QProcess install;
        install.start(QStringLiteral(TABULON_CMAKE_COMMAND),
                      {"--install", TABULON_BUILD_DIR, "--component", "tabulon", "--prefix", prefix_->path()});
        // The install may take up to two minutes before the suite gives up.
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir removes the whole installed tree.
        delete prefix_;
        prefix_ = nullptr;
    }

    // With XDG_DATA_HOME set to home/share, the program's data root should resolve to this path.
    QString data_root() const { return home_.filePath("share/Nordhalm/Tabulon"); }

    // An empty data_home makes run fall back to home/share.
    Outcome start(const QStringList& arguments, const QString& data_home = {}) const
    {
        return run(TABULON_INSTALLED_PROGRAM, arguments, data_home);
    }

    // Starts the desktop program, waits until its company store has recorded the active company
    // (companies.json written anew: the window is being built) and ends it again.
    Outcome start_window() const
    {
        const QString state = data_root() + "/companies.json";
        // Taken before the start. If the file is missing, this is an invalid time, which differs
        // from any real one, so the first start also satisfies the condition.
        const QDateTime before = QFileInfo(state).lastModified();
        // The lambda captures by reference, which works because run calls it only before
        // returning.
        return run(TABULON_INSTALLED_PROGRAM, {}, {}, [&] {
            const QFileInfo now(state);
            return now.exists() && now.lastModified() != before;
        });
    }

    // Runs the program to its end, or, with `running_long_enough`, until that holds.
    Outcome run(const char* program_path, const QStringList& arguments, const QString& data_home = {},
                const std::function<bool()>& running_long_enough = {}) const
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home_.path());
        environment.insert("XDG_DATA_HOME", data_home.isEmpty() ? home_.filePath("share") : data_home);
        // With xcb and no display variables, any attempt to open a window fails, which shows
        // whether a path needs a display at all.
        if (without_display_) {
            environment.insert("QT_QPA_PLATFORM", "xcb");
            environment.remove("DISPLAY");
            environment.remove("WAYLAND_DISPLAY");
        } else {
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        }
        // No Secret Service: the credential store counts as having no entry.
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tabulon-bus");
        program.setProcessEnvironment(environment);
        program.start(prefix_->filePath(program_path), arguments);
        if (running_long_enough) {
            // Waits up to 60 seconds for the condition and then kills the program whether or not
            // it held.
            EXPECT_TRUE(QTest::qWaitFor(running_long_enough, 60000));
            program.kill();
        }
        EXPECT_TRUE(program.waitForFinished(60000));
        // A killed program never exits normally, so the status is fixed to 0 rather than read.
        if (running_long_enough)
            return {0, program.readAllStandardOutput().toStdString(), program.readAllStandardError().toStdString()};
        return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
                program.readAllStandardOutput().toStdString(), program.readAllStandardError().toStdString()};
    }

    static QStringList entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir home_;
    // Start as on a machine without any display.
    bool without_display_ = false;
    // Created in SetUpTestSuite and deleted in TearDownTestSuite.
    static QTemporaryDir* prefix_;
};

QTemporaryDir* InstalledProgram::prefix_ = nullptr;

}  // namespace

TEST_F(InstalledProgram, HelpNamesTheProgramAndItsOneOption)
{
    for (const char* option : {"-h", "--help"}) {
        // Alternates the platform, so -h runs without a display and --help runs offscreen.
        without_display_ = !without_display_;
        // Help wins over the unknown option that follows it and ends with status 0.
        const Outcome run = start({option, "--unbekannt"});
        EXPECT_EQ(run.status, 0);
        EXPECT_THAT(run.out, HasSubstr("Aufruf: Tabulon [-h] [--excel PFAD]"));
        EXPECT_THAT(run.out, HasSubstr("Erzeugt ZUGFeRD/XRechnung aus einer Excel-Datei."));
        EXPECT_THAT(run.out, HasSubstr("--excel PFAD  Excel-Datei beim Start vorauswählen (z. B. aus Excel-Add-in)."));
    }
}

TEST_F(InstalledProgram, BadCommandLinesEndWithStatusTwoBeforeAnyCompanyIsTouched)
{
    const struct {
        QStringList arguments;
        const char* error;
    } cases[] = {
        {{"--unbekannt"}, "unbekannte Option: --unbekannt"},
        {{"-x", "a.xlsx"}, "unbekannte Option: -x"},
        {{"--excel"}, "Option --excel erwartet einen Pfad"},
        {{"--excel", "--help"}, "Option --excel erwartet einen Pfad"},
        {{"a.xlsx", "b.xlsx"}, "überzähliges Argument: b.xlsx"},
    };
    for (const auto& c : cases) {
        // Help and usage errors never need a display.
        without_display_ = !without_display_;
        const Outcome run = start(c.arguments);
        EXPECT_EQ(run.status, 2) << c.error;
        EXPECT_THAT(run.err, HasSubstr("Aufruf: Tabulon [-h] [--excel PFAD]"));
        EXPECT_THAT(run.err, HasSubstr(std::string("Tabulon: Fehler: ") + c.error));
        EXPECT_TRUE(run.out.empty());
        // Usage errors end the program before the store makes any company folder.
        EXPECT_FALSE(QFileInfo::exists(data_root() + "/firmen")) << c.error;
    }
}

TEST_F(InstalledProgram, FirstStartFillsTheUsersDataRoot)
{
    const Outcome first = start_window();
    // The template carries no example mail account: a fresh installation has nothing to clean.
    EXPECT_THAT(first.err, Not(HasSubstr("SMTP-Zugangsdaten")));
    // The migration names the template's seller in German quotes.
    EXPECT_THAT(first.err, HasSubstr("INFO:root:Bestehende Konfiguration als Firma „Meine Firma“ übernommen."));
    EXPECT_THAT(entries(data_root()), ElementsAre("companies.json", "config.yaml", "excel_mapping.yaml", "firmen"));
    EXPECT_THAT(entries(data_root() + "/firmen"), ElementsAre("meine-firma"));
    EXPECT_THAT(entries(data_root() + "/firmen/meine-firma"), ElementsAre("config.yaml", "excel_mapping.yaml"));

    // The second start needs no migration: it logs no scrub and still lists a single company.
    const Outcome second = start_window();
    EXPECT_THAT(second.err, Not(HasSubstr("SMTP-Zugangsdaten")));
    EXPECT_THAT(entries(data_root() + "/firmen"), ElementsAre("meine-firma"));
}

TEST_F(InstalledProgram, QtsGermanTextsLieBesideTheProgramWhenTheBuildHadThem)
{
    if (!QFileInfo::exists(QStringLiteral(TABULON_QTBASE_DE)))
        GTEST_SKIP() << "qtbase_de.qm fehlte beim Bauen: scripts/bootstrap installiert qt6-translations-l10n";
    // The translation is also laid out in the installed tree.
    EXPECT_TRUE(QFileInfo::exists(prefix_->filePath(TABULON_INSTALLED_QTBASE_DE)));
    const Outcome run = start_window();
    EXPECT_THAT(run.err, Not(HasSubstr("qtbase_de.qm nicht gefunden")));
}

TEST_F(InstalledProgram, DataRootThatCannotBeCreatedEndsTheStart)
{
    // Opening the file for writing creates it. Used as XDG_DATA_HOME, it blocks creating the data
    // root below it, so the start ends with status 1.
    QFile blocker(home_.filePath("datei"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    const Outcome run = start({}, home_.filePath("datei"));
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Tabulon kann nicht starten: "));
    EXPECT_TRUE(run.out.empty());
}

TEST_F(InstalledProgram, HeadlessConversionUsesTheActiveOrTheNamedCompany)
{
    const QString workbook = QStringLiteral(TABULON_SOURCE_DIR "/examples/Rechnung_RE-2025-0042.xlsx");
    const QString company = data_root() + "/firmen/meine-firma";

    // The first start sets up the company from the template, whose mapping does not fit the
    // example workbook; without any mapping the company is refused.
    start_window();
    ASSERT_TRUE(QFile::remove(company + "/excel_mapping.yaml"));
    // Without any mapping file, the converter refuses the active company with status 1.
    const Outcome refused = run(TABULON_INSTALLED_CONVERT, {workbook});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("Für diese Firma wurde noch kein Excel-Mapping konfiguriert."));

    // "../firmen" is not accepted as a company, and the error lists the companies that do exist.
    const Outcome unknown = run(TABULON_INSTALLED_CONVERT, {"--company", "../firmen", workbook});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_THAT(unknown.err, HasSubstr("Vorhandene Firmen: meine-firma"));

    // --company together with --config and --mapping is a usage error, which gives status 2.
    const Outcome mixed = run(TABULON_INSTALLED_CONVERT, {"--company", "meine-firma", "--config", "x", "--mapping", "y", workbook});
    EXPECT_EQ(mixed.status, 2);

    // With the example company's files in place, the named company converts into its folders.
    const QString examples = QStringLiteral(TABULON_SOURCE_DIR "/examples/company/");
    ASSERT_TRUE(QFile::copy(examples + "excel_mapping.yaml", company + "/excel_mapping.yaml"));
    QFile::remove(company + "/config.yaml");
    QFile source(examples + "config.yaml");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray config = source.readAll();
    // The relative output directory is replaced by a folder in the test's home, so the output
    // lands where the test can look for it.
    config.replace("directory: ../../out", "directory: " + home_.filePath("aus").toUtf8());
    QFile target(company + "/config.yaml");
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(config);
    target.close();

    // --json turns the report into JSON on standard output, and success must be true.
    const Outcome converted = run(TABULON_INSTALLED_CONVERT, {"--json", "--company", "meine-firma", workbook});
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_THAT(converted.out, HasSubstr("\"success\":true"));
    // The output folder must hold an Archiv entry, exactly one PDF and exactly one XML file.
    EXPECT_THAT(entries(home_.filePath("aus")), ::testing::IsSupersetOf({"Archiv"}));
    EXPECT_EQ(QDir(home_.filePath("aus")).entryList({"*.pdf"}).size(), 1);
    EXPECT_EQ(QDir(home_.filePath("aus")).entryList({"*.xml"}).size(), 1);
}

TEST_F(InstalledProgram, TheOwnLayoutDrawsWithTheFontsInstalledWithIt)
{
    const QString fonts = prefix_->filePath(TABULON_INSTALLED_FONTS);
    // The installed font folder holds exactly the two faces and their licence file.
    EXPECT_THAT(entries(fonts), ElementsAre("DejaVuSans-Bold.ttf", "DejaVuSans.ttf", "LICENSE"));
    QFile licence(fonts + "/LICENSE");
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    EXPECT_THAT(licence.readAll().toStdString(), HasSubstr("Bitstream Vera"));

    const QString pdffonts = QStandardPaths::findExecutable("pdffonts");
    const QString serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif";
    // Without pdffonts or the serif faces, nothing can tell which files were drawn with, so the
    // test is skipped.
    if (pdffonts.isEmpty() || !QFileInfo::exists(serif + ".ttf"))
        GTEST_SKIP() << "pdffonts (poppler-utils) or DejaVu Serif (fonts-dejavu-core) missing";

    // Another face under the shipped names: the page shows whether the installed program drew
    // with its own files or with the system's DejaVu Sans.
    QTemporaryDir kept;
    const struct {
        const char* shipped;
        QString other;
    } faces[] = {{"DejaVuSans.ttf", serif + ".ttf"}, {"DejaVuSans-Bold.ttf", serif + "-Bold.ttf"}};
    for (const auto& face : faces) {
        // Each shipped face is moved into kept, and a serif file takes its place under the shipped
        // name.
        ASSERT_TRUE(QFile::rename(fonts + "/" + face.shipped, kept.filePath(face.shipped)));
        ASSERT_TRUE(QFile::copy(face.other, fonts + "/" + face.shipped));
    }
    // Its destructor moves the originals back when the test ends, early ASSERT returns included.
    // It is declared after kept, so it runs before kept deletes the saved files.
    struct Restore {
        const QString& fonts;
        const QTemporaryDir& kept;
        ~Restore()
        {
            for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
                QFile::remove(fonts + "/" + face);
                QFile::rename(kept.filePath(face), fonts + "/" + face);
            }
        }
    } restore{fonts, kept};

    const QString examples = QStringLiteral(TABULON_SOURCE_DIR "/examples/");
    QFile source(examples + "company/config.yaml");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray config = source.readAll();
    config.replace("directory: ../../out", "directory: " + home_.filePath("aus").toUtf8());
    // The fonts are the own layout's; an office program's print would bring its own.
    config.append("pdf:\n  page_source: own_layout\n");
    QFile target(home_.filePath("config.yaml"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(config);
    target.close();
    // The converter is run with an explicit config and mapping, so no company is involved.
    const Outcome converted =
        run(TABULON_INSTALLED_CONVERT, {"--config", home_.filePath("config.yaml"), "--mapping",
                                        examples + "company/excel_mapping.yaml", examples + "Rechnung_RE-2025-0042.xlsx"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    const QStringList pdfs = QDir(home_.filePath("aus")).entryList({"*.pdf"});
    ASSERT_EQ(pdfs.size(), 1);

    // pdffonts lists the fonts embedded in the PDF, with a subset tag that ends in '+' before each
    // font name.
    QProcess list;
    list.start(pdffonts, {home_.filePath("aus/" + pdfs.first())});
    ASSERT_TRUE(list.waitForFinished(30000));
    const std::string shown = list.readAllStandardOutput().toStdString();
    // Only the serif faces may appear, which proves the program drew with its installed files and
    // not with the system's sans faces.
    EXPECT_THAT(shown, HasSubstr("+DejaVuSerif "));
    EXPECT_THAT(shown, HasSubstr("+DejaVuSerif-Bold "));
    EXPECT_THAT(shown, Not(HasSubstr("DejaVuSans")));
}
