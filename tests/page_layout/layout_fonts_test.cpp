/*
 * Tests how the layout picks and registers its regular and bold TrueType pair, then resolves the
 * registered names to loaded faces. `_register_fonts` walks a list of folders, and within each
 * folder a fixed order of candidate file pairs, logging each attempt to the zugferd logger.
 * `FontFolder` builds temporary folders from the installed DejaVu files under other names, and
 * `LogCapture` collects the log records the tests compare. The fixture skips every `LayoutFonts`
 * test when DejaVu is absent. The call without folders decides once and then repeats its answer
 * without logging again.
 */
#include "page_layout/layout_fonts.h"

#include "platform/logging.h"

#include "page_layout/layout_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tabulon {
namespace {

// Every font file these tests copy comes from here; `SetUp` skips when the regular face is
// missing.
const QString DEJAVU_DIR = QStringLiteral("/usr/share/fonts/truetype/dejavu");

// Captures the log records of the zugferd logger, DEBUG included, while it lives.
class LogCapture
{
public:
    // Logging and debug level are switched on before the sink is added, so DEBUG records reach it.
    // Records from other loggers are dropped, and each kept one is stored in its formatted view
    // form, such as "DEBUG: …".
    LogCapture()
    {
        setup_logging();
        set_debug_logging(true);
        id_ = add_log_sink([this](const LogRecord& record) {
            if (record.logger == QStringLiteral("zugferd")) {
                records_ << format_for_view(record);
            }
        });
    }
    // The sink is removed first, because its lambda captures `this`; debug logging is then
    // switched off again for later tests.
    ~LogCapture()
    {
        remove_log_sink(id_);
        set_debug_logging(false);
    }
    // Copying is deleted because the registered lambda holds `this` of the original; a copy would
    // carry the sink id but never receive records.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& records() const { return records_; }

private:
    int id_ = 0;
    QStringList records_;
};

// A folder holding copies of the DejaVu faces under the given names, or broken files.
struct FontFolder {
    // Removed with its contents when the `FontFolder` goes out of scope, so each test starts from
    // fresh folders.
    QTemporaryDir dir;

    void copy(const char* source, const char* target) const
    {
        // `ASSERT_TRUE` inside a void helper returns only from the helper, so the test body goes
        // on running after a failed copy.
        ASSERT_TRUE(QFile::copy(DEJAVU_DIR + u'/' + QString::fromLatin1(source), dir.filePath(QString::fromLatin1(target))));
    }
    void garbage(const char* target) const
    {
        // A file that exists under a font's name but cannot be loaded, used to drive the path
        // where a present pair fails.
        QFile file(dir.filePath(QString::fromLatin1(target)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no font in here");
    }
};

class LayoutFonts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // `GTEST_SKIP` in `SetUp` stops the test body from running, so the `TEST_F` bodies need no
        // check of their own.
        if (!QFile::exists(DEJAVU_DIR + QStringLiteral("/DejaVuSans.ttf"))) {
            GTEST_SKIP() << "fonts-dejavu-core not installed";
        }
    }
};

TEST_F(LayoutFonts, FoldersAreSearchedBeforePairsAndTheFirstUsablePairWins)
{
    FontFolder first;   // only the fourth pair
    first.copy("DejaVuSans.ttf", "DejaVuSans.ttf");
    first.copy("DejaVuSans-Bold.ttf", "DejaVuSans-Bold.ttf");
    FontFolder second;  // the first pair, but in a later folder
    second.copy("DejaVuSans.ttf", "arial.ttf");
    second.copy("DejaVuSans-Bold.ttf", "arialbd.ttf");

    LogCapture log;
    // The missing folder is passed over without a record. The first folder holding a usable pair
    // wins, even though the arial pair in the second folder ranks earlier among the pairs, so
    // exactly one DEBUG line appears, naming the first folder.
    const FontPair pair = _register_fonts({QStringLiteral("/no/such/folder"), first.dir.path(), second.dir.path()});
    EXPECT_EQ(pair, FontPair(QStringLiteral("DejaVuSans"), QStringLiteral("DejaVuSans-Bold")));
    EXPECT_EQ(log.records(), QStringList{QStringLiteral("DEBUG: Schriftart registriert: DejaVuSans (%1)").arg(first.dir.path())});

    // Within one folder the order of the pairs counts: Calibri comes before DejaVuSans.
    FontFolder both;
    both.copy("DejaVuSans.ttf", "DejaVuSans.ttf");
    both.copy("DejaVuSans-Bold.ttf", "DejaVuSans-Bold.ttf");
    both.copy("DejaVuSans.ttf", "calibri.ttf");
    both.copy("DejaVuSans-Bold.ttf", "calibrib.ttf");
    // The returned name is the registered family ("Calibri"), not the file name it was loaded
    // from.
    EXPECT_EQ(_register_fonts({both.dir.path()}).first, QStringLiteral("Calibri"));

    // The registered names resolve to the loaded faces, bold included.
    const LayoutFont bold = layout_font(QStringLiteral("Calibri-Bold"), 9);
    // `layout_font` looks up what the previous `_register_fonts` call registered. The PostScript
    // names show that the DejaVu files sit behind the Calibri names.
    ASSERT_TRUE(bold.face);
    EXPECT_EQ(bold.face->postscript_name(), QByteArray("DejaVuSans-Bold"));
    EXPECT_EQ(layout_font(QStringLiteral("Calibri"), 9).face->postscript_name(), QByteArray("DejaVuSans"));
    EXPECT_EQ(layout_font(QStringLiteral("Calibri"), 7.5).size, 7.5);
}

TEST_F(LayoutFonts, UnusablePairsAreSkipped)
{
    FontFolder folder;
    folder.copy("DejaVuSans.ttf", "arial.ttf");  // bold file missing: not even tried
    folder.garbage("Arial.ttf");                 // present but broken: logged and skipped
    folder.garbage("Arial Bold.ttf");
    folder.copy("DejaVuSans.ttf", "DejaVuSans.ttf");
    folder.copy("DejaVuSans-Bold.ttf", "DejaVuSans-Bold.ttf");

    LogCapture log;
    EXPECT_EQ(_register_fonts({folder.dir.path()}).first, QStringLiteral("DejaVuSans"));
    // Joining the records into the failure message shows what was actually logged when the count
    // differs.
    ASSERT_EQ(log.records().size(), 2) << log.records().join(u'\n').toStdString();
    EXPECT_TRUE(log.records()[0].startsWith(QStringLiteral("DEBUG: Schriftart Arial fehlgeschlagen: ")));
    EXPECT_TRUE(log.records()[1].startsWith(QStringLiteral("DEBUG: Schriftart registriert: DejaVuSans")));
}

TEST_F(LayoutFonts, WithoutAnyPairTheLayoutSaysItCannotDrawAndRefusesTheFallbackNames)
{
    FontFolder empty;
    LogCapture log;
    // With no pair anywhere, the Helvetica names come back and a single INFO record says the
    // invoice page cannot be drawn; there is no DEBUG line.
    EXPECT_EQ(_register_fonts({empty.dir.path(), QStringLiteral("/no/such/folder")}),
              FontPair(QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold")));
    EXPECT_EQ(log.records(), QStringList{QStringLiteral("INFO: Keine TrueType-Schrift gefunden \u2013 die eigene "
                                                        "Rechnungsseite kann nicht gezeichnet werden.")});
    // The fallback names have no registered face, so asking for one throws `LayoutError` instead
    // of giving a font without a face.
    EXPECT_THROW(layout_font(QStringLiteral("Helvetica-Bold"), 9), LayoutError);
}

TEST_F(LayoutFonts, ProcessChoiceIsMadeOnceAndFindsDejaVuHere)
{
    const FontPair first = _register_fonts();
    EXPECT_EQ(first, FontPair(QStringLiteral("DejaVuSans"), QStringLiteral("DejaVuSans-Bold")));
    LogCapture log;
    // The second call returns the same pair and logs nothing, which shows the first choice is kept
    // rather than searched again.
    EXPECT_EQ(_register_fonts(), first);
    EXPECT_TRUE(log.records().isEmpty());
}

TEST_F(LayoutFonts, AnInstalledProgramTakesTheFontsShippedWithItBeforeTheSystemsOnes)
{
    QTemporaryDir installed;
    ASSERT_TRUE(QDir().mkpath(installed.filePath(QStringLiteral("bin"))));
    const QString shipped = installed.filePath(QStringLiteral("share/tabulon/fonts"));
    ASSERT_TRUE(QDir().mkpath(shipped));
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        ASSERT_TRUE(QFile::copy(DEJAVU_DIR + u'/' + QString::fromLatin1(face), shipped + u'/' + QString::fromLatin1(face)));
    }

    // Starting from the bin folder, the share/tabulon/fonts folder under its parent is placed
    // ahead of the whole system list.
    const QStringList dirs = layout_font_dirs(installed.filePath(QStringLiteral("bin")));
    EXPECT_EQ(dirs, QStringList{shipped} + ALL_FONT_DIRS());
    LogCapture log;
    EXPECT_EQ(_register_fonts(dirs).first, QStringLiteral("DejaVuSans"));
    EXPECT_EQ(log.records(), QStringList{QStringLiteral("DEBUG: Schriftart registriert: DejaVuSans (%1)").arg(shipped)});

    // A program run from the build tree has no resource folder beside it: the system's folders.
    QTemporaryDir build;
    ASSERT_TRUE(QDir().mkpath(build.filePath(QStringLiteral("apps"))));
    // With no share/tabulon/fonts under the parent of apps, only the system list is returned.
    EXPECT_EQ(layout_font_dirs(build.filePath(QStringLiteral("apps"))), ALL_FONT_DIRS());
}

TEST(LayoutFontDirs, WindowsAndMacFoldersComeBeforeTheLinuxOnes)
{
    // `LOCALAPPDATA` adds the per-user Windows folder as entry 1. It is unset at once, so the last
    // check sees the list without it: 9 entries drop to 8.
    qputenv("LOCALAPPDATA", "C:/Users/x/AppData/Local");
    const QStringList dirs = ALL_FONT_DIRS();
    qunsetenv("LOCALAPPDATA");
    // The two Windows folders come first, entries up to index 5 cover the macOS folders ending
    // with the user's Library/Fonts, and indices 6 to 8 are the Linux DejaVu folders.
    ASSERT_EQ(dirs.size(), 9);
    EXPECT_EQ(dirs[0], QStringLiteral("C:\\Windows\\Fonts"));
    EXPECT_EQ(dirs[1], QStringLiteral("C:/Users/x/AppData/Local/Microsoft/Windows/Fonts"));
    EXPECT_EQ(dirs[5], QDir::homePath() + QStringLiteral("/Library/Fonts"));
    EXPECT_EQ(dirs[6], QStringLiteral("/usr/share/fonts/truetype/dejavu"));
    EXPECT_EQ(dirs[8], QStringLiteral("/usr/share/fonts/truetype/ttf-dejavu"));
    EXPECT_EQ(ALL_FONT_DIRS().size(), 8);  // without LOCALAPPDATA
}

}  // namespace
}  // namespace tabulon
