/*
 * Tests how ExcelMapping reads its YAML: the mode, the fields and named ranges, the sheet and
 * table names, the line-item rows and the tax category. from_yaml and load_or_empty are lenient:
 * unknown or malformed values fall back to defaults. load throws ConfigError for a missing or
 * unparseable file and for values that would read the wrong cells. Row numbers are parsed only
 * when start_row() or end_row() is called, so a bad row fails at that point rather than at load
 * time.
 */
#include "excel_reader/excel_mapping.h"

#include "platform/config_error.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tabulon;
using ::testing::HasSubstr;

namespace {

// Parses from a string with from_yaml, so these tests see the lenient reading without file access
// or the strict checks of load.
ExcelMapping parse(const std::string& yaml)
{
    return ExcelMapping::from_yaml(YAML::Load(yaml));
}

}  // namespace

TEST(ExcelMapping, ModeUnknownOrMissingReadsAsFixedCells)
{
    struct Case {
        const char* yaml;
        MappingMode mode;
    };
    // Only the exact lowercase names select a mode. A different case, an unknown word, an empty
    // value or a sequence all fall back to FixedCells without an error.
    for (const Case& c : {Case{"", MappingMode::FixedCells}, Case{"mode: fixed_cells", MappingMode::FixedCells},
                          Case{"mode: named_ranges", MappingMode::NamedRanges},
                          Case{"mode: keyword_scan", MappingMode::KeywordScan},
                          Case{"mode: Named_Ranges", MappingMode::FixedCells}, Case{"mode: tabelle", MappingMode::FixedCells},
                          Case{"mode:", MappingMode::FixedCells}, Case{"mode: [named_ranges]", MappingMode::FixedCells}}) {
        EXPECT_EQ(parse(c.yaml).mode, c.mode) << c.yaml;
    }
}

TEST(ExcelMapping, FieldsAndNamesKeepFileOrder)
{
    // The fields are deliberately out of alphabetical order, with one empty and one null value:
    // both become "" and all entries keep the file's order.
    const ExcelMapping mapping = parse(
        "fields:\n  vat_rate: F30\n  invoice_number: B5\n  buyer_name: ''\n  due_date:\n  buyer_city: C9\n"
        "named_ranges:\n  invoice_number: RechnungsNr\n  buyer_name: KundeName\n");
    const MappingEntries expected_fields = {
        {"vat_rate", "F30"}, {"invoice_number", "B5"}, {"buyer_name", ""}, {"due_date", ""}, {"buyer_city", "C9"}};
    EXPECT_EQ(mapping.fields, expected_fields);
    const MappingEntries expected_names = {{"invoice_number", "RechnungsNr"}, {"buyer_name", "KundeName"}};
    EXPECT_EQ(mapping.named_ranges, expected_names);
    EXPECT_TRUE(mapping.has_named_ranges_key);
    EXPECT_EQ(mapping_value(mapping.fields, u"buyer_city"), "C9");
    // A key that is not present looks up as "", just like an empty value.
    EXPECT_EQ(mapping_value(mapping.fields, u"gross_total"), "");
}

TEST(ExcelMapping, NamedRangesKeyCountsEvenWithoutAValue)
{
    // A named_ranges key with no value still sets the flag but adds no entries. A YAML root that
    // is a sequence gives no flag at all.
    EXPECT_TRUE(parse("named_ranges:\nfields:\n  invoice_number: B5\n").has_named_ranges_key);
    EXPECT_TRUE(parse("named_ranges:\nfields:\n  invoice_number: B5\n").named_ranges.empty());
    EXPECT_FALSE(parse("fields:\n  invoice_number: B5\n").has_named_ranges_key);
    EXPECT_FALSE(ExcelMapping::from_yaml(YAML::Load("- a")).has_named_ranges_key);
}

TEST(ExcelMapping, SheetAndTableAreOptional)
{
    // Null, ~ and '' all mean no sheet. A numeric scalar such as 2024 is kept as the sheet's name
    // in text form.
    EXPECT_EQ(parse("").sheet, std::nullopt);
    EXPECT_EQ(parse("sheet:").sheet, std::nullopt);
    EXPECT_EQ(parse("sheet: ~").sheet, std::nullopt);
    EXPECT_EQ(parse("sheet: ''").sheet, std::nullopt);
    EXPECT_EQ(parse("sheet: Rechnung").sheet, QStringLiteral("Rechnung"));
    EXPECT_EQ(parse("sheet: 2024").sheet, QStringLiteral("2024"));
    EXPECT_EQ(parse("line_items_table: ''").line_items_table, std::nullopt);
    EXPECT_EQ(parse("line_items_table: Positionen").line_items_table, QStringLiteral("Positionen"));
}

TEST(ExcelMapping, LineItemsRows)
{
    // A missing, null or empty line_items section gives no object; any key inside it creates one.
    EXPECT_EQ(parse("").line_items, std::nullopt);
    EXPECT_EQ(parse("line_items:").line_items, std::nullopt);
    EXPECT_EQ(parse("line_items: {}").line_items, std::nullopt);

    struct Case {
        const char* yaml;
        int start;
        std::optional<int> end;
    };
    // start_row defaults to 1 when missing or null, and quoted values are trimmed. end_row is
    // empty for "auto", for a missing value and for ~.
    for (const Case& c : {Case{"line_items:\n  columns: {description: B}\n", 1, std::nullopt},
                          Case{"line_items:\n  start_row: 20\n  end_row: auto\n", 20, std::nullopt},
                          Case{"line_items:\n  start_row: 20\n", 20, std::nullopt},
                          Case{"line_items:\n  start_row: ' 20 '\n  end_row: '45'\n", 20, 45},
                          Case{"line_items:\n  start_row:\n  end_row: ~\n", 1, std::nullopt}}) {
        const ExcelMapping mapping = parse(c.yaml);
        ASSERT_TRUE(mapping.line_items) << c.yaml;
        EXPECT_EQ(mapping.line_items->start_row(), c.start) << c.yaml;
        EXPECT_EQ(mapping.line_items->end_row(), c.end) << c.yaml;
    }

    const ExcelMapping columns = parse("line_items:\n  columns:\n    quantity: D\n    description: B\n    unit_price: F\n");
    const MappingEntries expected = {{"quantity", "D"}, {"description", "B"}, {"unit_price", "F"}};
    EXPECT_EQ(columns.line_items->columns, expected);
}

TEST(ExcelMapping, BadRowNumbersFailWhenTheRowsAreRead)
{
    // "Auto" with a capital letter is not taken as auto. Loading still succeeds because both rows
    // are checked only by their accessors.
    const ExcelMapping mapping = parse("mode: keyword_scan\nline_items:\n  start_row: erste\n  end_row: Auto\n");
    ASSERT_TRUE(mapping.line_items) << "loading itself must not fail";
    try {
        static_cast<void>(mapping.line_items->start_row());
        ADD_FAILURE();
    } catch (const ConfigError& error) {
        EXPECT_THAT(error.what(), HasSubstr("line_items.start_row „erste“ keine ganze Zahl"));
    }
    try {
        static_cast<void>(mapping.line_items->end_row());
        ADD_FAILURE();
    } catch (const ConfigError& error) {
        EXPECT_THAT(error.what(), HasSubstr("line_items.end_row „Auto“ keine ganze Zahl"));
    }
    // A row number beyond the int range is refused as well.
    EXPECT_THROW(static_cast<void>(parse("line_items:\n  start_row: 99999999999\n").line_items->start_row()), ConfigError);
}

TEST(ExcelMapping, TaxCategoryIsTrimmedAndUpperCased)
{
    struct Case {
        const char* yaml;
        const char* category;
    };
    // The category defaults to S, is trimmed and upper-cased, and a blank value also falls back to
    // S.
    for (const Case& c : {Case{"", "S"}, Case{"tax:", "S"}, Case{"tax:\n  category: ''", "S"},
                          Case{"tax:\n  category: '  ae '", "AE"}, Case{"tax:\n  category: e", "E"},
                          Case{"tax:\n  category: z", "Z"}, Case{"tax:\n  category: '   '", "S"}}) {
        EXPECT_EQ(parse(c.yaml).tax.category, c.category) << c.yaml;
    }
    const ExcelMapping mapping = parse("tax:\n  category: E\n  exemption_reason: Kleinunternehmer\n  exemption_code: VATEX-EU-132\n");
    EXPECT_EQ(mapping.tax.exemption_reason, "Kleinunternehmer");
    EXPECT_EQ(mapping.tax.exemption_code, "VATEX-EU-132");
    // With no exemption_reason given, the reason is empty.
    EXPECT_EQ(parse("tax:\n  category: AE\n").tax.exemption_reason, "");
}

TEST(ExcelMapping, StrictLoadRaisesWhileReadOnlyLoadGivesDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("excel_mapping.yaml"));
    // With no file present, load throws while load_or_empty gives defaults.
    EXPECT_THROW(ExcelMapping::load(path), ConfigError);
    EXPECT_EQ(ExcelMapping::load_or_empty(path).mode, MappingMode::FixedCells);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The unclosed flow sequence makes the YAML unparseable. The lenient load then drops the whole
    // file, including the valid mode before the error.
    file.write("mode: named_ranges\nsheet: [Rechnung\n");
    file.close();
    EXPECT_THROW(ExcelMapping::load(path), ConfigError);
    const ExcelMapping fallback = ExcelMapping::load_or_empty(path);
    EXPECT_EQ(fallback.mode, MappingMode::FixedCells);
    EXPECT_EQ(fallback.sheet, std::nullopt);

    // Truncate replaces the broken content instead of overwriting only its start.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("mode: named_ranges\nsheet: Rechnung\n");
    file.close();
    EXPECT_EQ(ExcelMapping::load(path).mode, MappingMode::NamedRanges);
    EXPECT_EQ(ExcelMapping::load_or_empty(path).sheet, QStringLiteral("Rechnung"));
}

// The lenient view above serves the windows; the pipeline's load refuses what would read the
// wrong cells, naming the key and the value.
TEST(ExcelMapping, StrictLoadRefusesMistakesThatWouldReadTheWrongCells)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("excel_mapping.yaml"));
    struct Case {
        const char* yaml;
        const char* message;  // empty: accepted
    };
    // Under the default fixed_cells mode, field values must be cell addresses, column values must
    // be column letters, and fields, tax and line_items.columns must be mappings. Each message
    // names the key and its value in German quotes. Names are accepted in named_ranges mode, and
    // an absolute address ($B$7) and a lowercase column (xfd) are accepted too.
    const Case cases[] = {
        {"mode: fixed_cell\n", "ist mode „fixed_cell“ unbekannt – erlaubt sind fixed_cells, named_ranges, keyword_scan."},
        {"mode: Named_Ranges\n", "mode „Named_Ranges“ unbekannt"},
        {"fields: {invoice_number: B5, invoice_date: Rechnungsdatum}\n",
         "ist fields.invoice_date „Rechnungsdatum“ keine Zelladresse (z. B. B5)."},
        {"fields: {invoice_number: '5B'}\n", "fields.invoice_number „5B“ keine Zelladresse"},
        {"line_items: {columns: {description: C, quantity: '4'}}\n",
         "ist line_items.columns.quantity „4“ keine Spalte (z. B. C)."},
        {"line_items: {columns: {description: C5}}\n", "line_items.columns.description „C5“ keine Spalte"},
        {"fields: [B5, B6]\n", "ist „fields“ kein Abschnitt mit Schlüssel: Wert-Einträgen."},
        {"tax: AE\n", "„tax“ kein Abschnitt"},
        {"line_items: {columns: C}\n", "„line_items.columns“ kein Abschnitt"},
        // Names, not addresses, in the other modes; empty values and sections stay allowed.
        {"mode: named_ranges\nfields: {invoice_number: RechnungsNr}\n", ""},
        {"mode: fixed_cells\nfields: {invoice_number: '', buyer_name: $B$7}\nline_items:\ntax:\n", ""},
        {"line_items: {columns: {description: xfd}}\n", ""},
    };
    for (const Case& c : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.yaml);
        file.close();
        // An empty message marks a case that must load without error.
        if (*c.message == '\0') {
            EXPECT_NO_THROW(ExcelMapping::load(path)) << c.yaml;
            continue;
        }
        try {
            ExcelMapping::load(path);
            ADD_FAILURE() << "accepted: " << c.yaml;
        } catch (const ConfigError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.yaml;
        }
        // Every file that the strict load refuses must still load leniently.
        EXPECT_NO_THROW(ExcelMapping::load_or_empty(path)) << c.yaml;
    }
}
