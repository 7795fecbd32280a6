// The seller's further terms of the settings dialog: from config.yaml into the form and back,
// decided without a window.

#include "invoice_parser/company_config.h"
#include "platform/yaml_file.h"
#include "tabulon_gui/settings_values.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tabulon;

namespace {

// What a save writes, read back from the file's text as the pipeline reads it.
YAML::Node saved(const SettingsValues& values, const YAML::Node& config)
{
    // Renders the edited config to text and parses it again, so each check sees what a fresh load
    // of the written file would see, quoting of digit-only values included, not the node that
    // apply_to returned.
    return YAML::Load(render_yaml(values.apply_to(config)).toStdString());
}

// Finds a row's index in SELLER_TERM_FIELDS by a linear search over the keys. An unknown key
// records a test failure but still returns 0, so the test goes on with the first row instead of
// indexing out of range.
std::size_t row_of(const char* key)
{
    for (std::size_t i = 0; i < SELLER_TERM_FIELDS.size(); ++i) {
        if (std::string_view(SELLER_TERM_FIELDS[i].key) == key) {
            return i;
        }
    }
    ADD_FAILURE() << key;
    return 0;
}

// Each level the form edits (seller, an identifier given as a map, the tax representative) also
// holds a key the form does not know ('eigener_schluessel', 'vermerk', 'akte'). The second
// identifier is a plain scalar, not a map. The cases below check that edits keep these forms.
constexpr const char* FULL = R"(seller:
  name: Nordlicht Handel GmbH
  trading_name: Nordlicht
  subdivision: Hamburg
  eigener_schluessel: bleibt
  identifiers:
    - {id: '4000001000005', scheme: '0088', vermerk: bleibt}
    - 'LIEF-77'
  tax_representative:
    name: Steuerkanzlei Süd
    tax_id: DE123456789
    country_code: DE
    akte: bleibt
)";

}  // namespace

TEST(SellerTermsTest, FilledEntriesReachTheFileAndComeBackAsTyped)
{
    const YAML::Node config = YAML::Load("seller: {name: Nordlicht Handel GmbH}\n");
    SettingsValues values = SettingsValues::from_config(config);
    EXPECT_TRUE(values.seller_terms.is_empty());
    for (std::size_t i = 0; i < SELLER_TERM_FIELDS.size(); ++i) {
        // The padding shows that saving trims each entry: row i reads back as "Wert i". Row 0 is
        // the trading name, as the first check below confirms.
        values.seller_terms.fields[i] = QStringLiteral(" Wert %1 ").arg(i);
    }
    // Overwrites one padded value with a digit-only scheme, whose leading zeros must survive the
    // round trip.
    values.seller_terms.fields[row_of("company_id_scheme")] = QStringLiteral("0002");
    values.seller_terms.identifiers = {{QStringLiteral(" 4000001000005 "), QStringLiteral("0088")},
                                       {QStringLiteral("LIEF-77"), QString()}};
    for (std::size_t i = 0; i < TAX_REPRESENTATIVE_FIELDS.size(); ++i) {
        values.seller_terms.tax_representative[i] = QStringLiteral("V%1").arg(i);
    }
    // The last tax-representative entry is the VAT id. The others keep V0 to V6, so the name reads
    // back as V0, the city as V5 and the country as V7.
    values.seller_terms.tax_representative.back() = QStringLiteral("DE123456789");

    const YAML::Node file = saved(values, config);
    const SellerConfig seller = CompanyConfig::from_yaml(file).seller;
    EXPECT_EQ(seller.trading_name, QStringLiteral("Wert 0"));
    EXPECT_EQ(seller.legal_info, QStringLiteral("Wert %1").arg(row_of("legal_info")));
    EXPECT_EQ(seller.electronic_address_scheme, QStringLiteral("Wert %1").arg(row_of("electronic_address_scheme")));
    // A scheme of digits stays a text, not the number 2.
    EXPECT_EQ(seller.company_id_scheme, QStringLiteral("0002"));
    ASSERT_EQ(seller.identifiers.size(), 2);
    EXPECT_EQ(seller.identifiers[0].id, QStringLiteral("4000001000005"));
    EXPECT_EQ(seller.identifiers[0].scheme, QStringLiteral("0088"));
    EXPECT_EQ(seller.identifiers[1].id, QStringLiteral("LIEF-77"));
    EXPECT_TRUE(seller.identifiers[1].scheme.isEmpty());
    // An identifier with an empty scheme writes no scheme key at all, rather than an empty one.
    EXPECT_FALSE(file["seller"]["identifiers"][1]["scheme"]);
    EXPECT_EQ(seller.tax_representative.name, QStringLiteral("V0"));
    EXPECT_EQ(seller.tax_representative.city, QStringLiteral("V5"));
    EXPECT_EQ(seller.tax_representative.country, QStringLiteral("V7"));
    EXPECT_EQ(seller.tax_representative.tax_id, QStringLiteral("DE123456789"));

    // Opened again, the form shows what was saved and has nothing to save.
    const SettingsValues reopened = SettingsValues::from_config(file);
    EXPECT_EQ(reopened.seller_terms.fields[0], QStringLiteral("Wert 0"));
    EXPECT_EQ(reopened.seller_terms.identifiers.size(), 2);
    EXPECT_EQ(reopened.seller_terms.tax_representative[0], QStringLiteral("V0"));
    // Saving the reopened form and loading it again gives values equal to the reopened ones, so a
    // second save changes nothing.
    EXPECT_FALSE(SettingsValues::from_config(saved(reopened, file)).has_changes_against(reopened));
}

TEST(SellerTermsTest, EmptiedEntriesRemoveTheirKeysAndOtherKeysStay)
{
    const YAML::Node config = YAML::Load(FULL);
    const SettingsValues loaded = SettingsValues::from_config(config);
    ASSERT_EQ(loaded.seller_terms.identifiers.size(), 2);
    EXPECT_EQ(loaded.seller_terms.identifiers[1].id, QStringLiteral("LIEF-77"));
    EXPECT_EQ(loaded.seller_terms.tax_representative[0], QStringLiteral("Steuerkanzlei Süd"));

    // Each case edits a copy of the loaded terms and checks the saved seller map. The loop then
    // also checks that the two keys outside the form are kept.
    const struct {
        const char* name;
        std::function<void(SellerTerms&)> edit;
        std::function<void(const YAML::Node&)> check;
    } cases[] = {
        {"nothing changed: the file's own forms stay",
         [](SellerTerms&) {},
         [](const YAML::Node& seller) {
             // With no edit, an identifier map keeps its unknown key and the scalar identifier
             // stays a scalar.
             EXPECT_EQ(seller["identifiers"][0]["vermerk"].as<std::string>(), "bleibt");
             EXPECT_TRUE(seller["identifiers"][1].IsScalar());
             EXPECT_EQ(seller["tax_representative"]["akte"].as<std::string>(), "bleibt");
         }},
        {"trading name and region emptied",
         [](SellerTerms& t) {
             t.fields[row_of("trading_name")] = QString();
             // An entry of spaces only counts as empty, like the emptied trading name: both keys
             // go.
             t.fields[row_of("subdivision")] = QStringLiteral("  ");
         },
         [](const YAML::Node& seller) {
             EXPECT_FALSE(seller["trading_name"]);
             EXPECT_FALSE(seller["subdivision"]);
             EXPECT_EQ(seller["identifiers"].size(), 2u);
         }},
        {"every identifier removed",
         [](SellerTerms& t) { t.identifiers.clear(); },
         [](const YAML::Node& seller) { EXPECT_FALSE(seller["identifiers"]); }},
        {"an identifier added",
         [](SellerTerms& t) { t.identifiers.append({QStringLiteral("K-1"), QStringLiteral("0204")}); },
         [](const YAML::Node& seller) {
             ASSERT_EQ(seller["identifiers"].size(), 3u);
             // An added identifier is appended after the existing ones, which stay in their order.
             EXPECT_EQ(seller["identifiers"][1]["id"].as<std::string>(), "LIEF-77");
             EXPECT_EQ(seller["identifiers"][2]["scheme"].as<std::string>(), "0204");
         }},
        {"the representative's VAT id emptied",
         [](SellerTerms& t) { t.tax_representative.back() = QString(); },
         [](const YAML::Node& seller) {
             EXPECT_FALSE(seller["tax_representative"]["tax_id"]);
             EXPECT_EQ(seller["tax_representative"]["name"].as<std::string>(), "Steuerkanzlei Süd");
             EXPECT_EQ(seller["tax_representative"]["akte"].as<std::string>(), "bleibt");
         }},
        {"the representative emptied: the whole map goes, unknown keys with it",
         [](SellerTerms& t) { t.tax_representative.fill(QStringLiteral(" ")); },
         [](const YAML::Node& seller) { EXPECT_FALSE(seller["tax_representative"]); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the loaded values, so edits from earlier cases do not carry
        // over.
        SettingsValues values = loaded;
        c.edit(values.seller_terms);
        // Saving goes ahead only when input_problem() is empty, so every edit here must be one the
        // form accepts.
        ASSERT_TRUE(values.input_problem().isEmpty());
        const YAML::Node seller = saved(values, config)["seller"];
        EXPECT_EQ(seller["eigener_schluessel"].as<std::string>(), "bleibt");
        EXPECT_EQ(seller["name"].as<std::string>(), "Nordlicht Handel GmbH");
        c.check(seller);
    }
}

TEST(SellerTermsTest, AnIdentifierWithASchemeButNoIdIsRefused)
{
    SettingsValues values = SettingsValues::from_config(YAML::Load(FULL));
    // An id of one space counts as missing: the scheme alone is refused, and the message names
    // that scheme.
    values.seller_terms.identifiers.append({QStringLiteral(" "), QStringLiteral("0088")});
    EXPECT_EQ(values.input_problem(),
              QStringLiteral("Im Reiter „Verkäufer“ fehlt unter „Weitere Kennungen“ zum Schema „0088“ die Kennung."));
}
