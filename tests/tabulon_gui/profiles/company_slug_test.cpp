/*
 * Checks how company names become folder names. _slugify transliterates German letters, drops
 * characters it cannot map and joins the remaining words with single hyphens. It adds -firma to
 * Windows device names and falls back to firma when nothing is left. _unique_slug then appends -2,
 * -3 and so on while a file or folder of that name exists.
 */
#include "store_fixture.h"

#include "tabulon_gui/profiles/company_slug.h"

#include <gtest/gtest.h>

using namespace tabulon;
using tabulon::test::StoreTest;

TEST(CompanySlug, FolderNamesFromCompanyNames)
{
    const struct {
        const char* name;
        const char* slug;
    } cases[] = {
        {"Müller & Söhne GmbH", "mueller-soehne-gmbh"},
        {"Straße 1", "strasse-1"},
        {"Café Crème", "cafe-creme"},
        {"ÄÖÜ äöü", "aeoeue-aeoeue"},
        {"CON", "con-firma"},
        {"LPT1", "lpt1-firma"},
        {"nul", "nul-firma"},
        {"com10", "com10"},
        {"com0", "com0"},
        {"***", "firma"},
        {"", "firma"},
        {"株式会社", "firma"},
        {"Общество", "firma"},
        {"  --Bau__und  Holz--  ", "bau-und-holz"},
        {"A株B", "ab"},
        {"ﬁrma Ⅻ", "firma-xii"},
    };
    // A dropped character between letters leaves no hyphen (A株B gives ab). com0 and com10 stay as
    // they are because only the numbers 1 to 9 are reserved.
    for (const auto& c : cases)
        EXPECT_EQ(_slugify(QString::fromUtf8(c.name)), QString::fromUtf8(c.slug)) << c.name;
}

TEST(CompanySlug, ReservedNamesAreTheDeviceNamesOfWindows)
{
    EXPECT_EQ(WINDOWS_RESERVED.size(), 22);  // aux, con, nul, prn, com1-com9, lpt1-lpt9
    EXPECT_TRUE(WINDOWS_RESERVED.contains("com9"));
    EXPECT_FALSE(WINDOWS_RESERVED.contains("lpt0"));
}

TEST_F(StoreTest, UniqueSlugCountsFilesAndFoldersAsTaken)
{
    EXPECT_EQ(store()._unique_slug("Müller"), "mueller");  // firmen/ does not exist yet

    QDir().mkpath(store()._company_dir("mueller"));
    EXPECT_EQ(store()._unique_slug("Müller"), "mueller-2");
    QDir().mkpath(store()._company_dir("mueller-2"));
    EXPECT_EQ(store()._unique_slug("Müller"), "mueller-3");

    // A plain file named bau blocks that slug just as a folder does.
    write(store()._company_dir("bau"), "kein Ordner");
    EXPECT_EQ(store()._unique_slug("Bau"), "bau-2");
}
