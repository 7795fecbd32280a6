/*
 * Tests that CompanyConfig reads a YAML document into seller, output, email, validator, pdf and
 * briefpapier_path settings, and falls back to defaults where keys or sections are missing or have
 * no value. The lenient paths, from_yaml and load_or_empty, give defaults on odd shapes. load
 * raises ConfigError with a German message naming the file, key and value. smtp_port() checks the
 * stored port text only when it is called. A round trip through read_yaml_file, section_for_update
 * and write_yaml_file shows that writers keep unknown keys and write the top level sorted.
 */
#include "invoice_parser/company_config.h"
#include "invoice_parser/settings_form.h"

#include "platform/config_error.h"
#include "platform/yaml_file.h"
#include "platform/yaml_values.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tabulon;
using ::testing::HasSubstr;

namespace {

// Goes straight through from_yaml on text held in memory, so values and defaults can be checked
// without a file and without the shape checks that load adds.
CompanyConfig parse(const char* yaml)
{
    return CompanyConfig::from_yaml(YAML::Load(yaml));
}

// Lists the default for every field the tests touch. SCOPED_TRACE adds context to any failure, so
// a failing loop iteration shows which input caused it. The output paths are built from the home
// directory at run time, so the expectations hold for any user.
void expect_defaults(const CompanyConfig& config, const std::string& context)
{
    SCOPED_TRACE(context);
    const QString home = QDir::homePath();
    EXPECT_EQ(config.seller.name, "");
    EXPECT_EQ(config.seller.postcode, "");
    EXPECT_EQ(config.seller.country_code, "DE");
    EXPECT_EQ(config.seller.bank_name, "");
    EXPECT_EQ(config.output.directory, home + "/eRechnungen");
    EXPECT_EQ(config.output.archive_directory, home + "/eRechnungen/Archiv");
    EXPECT_EQ(config.output.filename_pattern, "RE_{invoice_number}_{date}");
    EXPECT_EQ(config.output.formats, QStringList{"zugferd"});
    EXPECT_FALSE(config.email.enabled);
    EXPECT_EQ(config.email.smtp_host, "");
    EXPECT_EQ(config.email.smtp_port(), 587);
    EXPECT_EQ(config.email.subject_template, "Rechnung {invoice_number}");
    EXPECT_EQ(config.email.body_template, "Ihre Rechnung {invoice_number} im Anhang.");
    EXPECT_TRUE(config.email.use_tls);
    EXPECT_FALSE(config.validator.enabled);
    EXPECT_EQ(config.validator.java_path, "java");
    EXPECT_EQ(config.validator.report_directory, "");
    EXPECT_EQ(config.briefpapier_path, "");
}

// Returns the ConfigError message from the strict load. If load returns normally, ADD_FAILURE
// marks the test failed and an empty string comes back, which also fails any HasSubstr check on
// it.
std::string error_of(const QString& path)
{
    try {
        CompanyConfig::load(path);
    } catch (const ConfigError& error) {
        return error.what();
    }
    ADD_FAILURE() << "no ConfigError";
    return {};
}

// ASSERT_TRUE works only in a function returning void, hence this signature. A failed open returns
// from this helper alone, not from the calling test, so later checks then run against a missing or
// stale file.
void write_raw(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

}  // namespace

// Covers an empty document, sections with no value, sections of the wrong node kind (null, empty
// map, list, scalar) and keys with no value inside a section. Every case must give exactly the
// defaults; for example, an empty smtp_port string still gives 587.
TEST(CompanyConfig, EmptyOrValuelessSectionsGiveEveryDefault)
{
    for (const char* yaml : {"", "seller:\noutput:\nemail:\nvalidator:\nbriefpapier_path:\n",
                             "seller: ~\noutput: {}\nemail: []\nvalidator: text\n",
                             "output:\n  directory: ~\n  formats:\nemail:\n  smtp_port: ''\n  use_tls:\n"}) {
        expect_defaults(parse(yaml), yaml);
    }
    // A sequence at the top level gives the defaults here, while load rejects the same shape (see
    // StrictLoadRaisesWhileReadOnlyLoadGivesDefaults).
    expect_defaults(CompanyConfig::from_yaml(YAML::Load("- eine Liste")), "list at top level");
}

// A key that is present wins over its default even when its value is empty or padded. The IBAN
// keeps its spaces, the unquoted 01234 keeps its leading zero, and ~ is not expanded. YAML words
// such as yes, off and On are read as booleans. An unknown format stays in the list and an unknown
// top-level key is ignored without error.
TEST(CompanyConfig, ValuesAreTakenAsWritten)
{
    const CompanyConfig config = parse(
        "seller:\n  name: Bäckerei Ölmühle\n  postcode: 01234\n  country_code: ''\n  iban: ' DE89 3704 '\n"
        "  tax_id: DE123456789\n  contact_phone: 030 1234\n"
        "output:\n  directory: ~/Rechnungen\n  archive_directory: ''\n  filename_pattern: '{invoice_number}'\n"
        "  formats: [xrechnung_xml, unbekannt]\n"
        "email:\n  enabled: yes\n  smtp_host: smtp.example.org\n  smtp_port: ' 2525 '\n  smtp_user: info\n"
        "  smtp_password: alt\n  to_addr: buchhaltung@example.org\n  use_tls: off\n"
        "  body_template: \"Hallo\\n\\nGrüße\"\n"
        "validator:\n  enabled: On\n  jar_path: /opt/kosit.jar\n  scenario_file: /opt/scenarios.xml\n"
        "  java_path: /usr/bin/java\n  report_directory: /tmp/berichte\n"
        "briefpapier_path: /home/x/brief.pdf\n"
        "unbekannt: 1\n");
    EXPECT_EQ(config.seller.name, "Bäckerei Ölmühle");
    EXPECT_EQ(config.seller.postcode, "01234");
    EXPECT_EQ(config.seller.country_code, "") << "a key that is present is taken as it stands";
    EXPECT_EQ(config.seller.iban, " DE89 3704 ");
    EXPECT_EQ(config.seller.tax_id, "DE123456789");
    EXPECT_EQ(config.seller.contact_phone, "030 1234");
    EXPECT_EQ(config.output.directory, "~/Rechnungen");
    EXPECT_EQ(config.output.archive_directory, "") << "empty means the output folder's Archiv, decided on delivery";
    EXPECT_EQ(config.output.filename_pattern, "{invoice_number}");
    EXPECT_EQ(config.output.formats, (QStringList{"xrechnung_xml", "unbekannt"}));
    EXPECT_TRUE(config.email.enabled);
    EXPECT_EQ(config.email.smtp_host, "smtp.example.org");
    // The quoted text ' 2525 ' still gives 2525, so smtp_port() tolerates spaces around the
    // number.
    EXPECT_EQ(config.email.smtp_port(), 2525);
    EXPECT_EQ(config.email.smtp_user, "info");
    EXPECT_EQ(config.email.smtp_password, "alt");
    EXPECT_EQ(config.email.to_addr, "buchhaltung@example.org");
    EXPECT_FALSE(config.email.use_tls);
    EXPECT_EQ(config.email.body_template, "Hallo\n\nGrüße");
    EXPECT_TRUE(config.validator.enabled);
    EXPECT_EQ(config.validator.jar_path, "/opt/kosit.jar");
    EXPECT_EQ(config.validator.scenario_file, "/opt/scenarios.xml");
    EXPECT_EQ(config.validator.java_path, "/usr/bin/java");
    EXPECT_EQ(config.validator.report_directory, "/tmp/berichte");
    EXPECT_EQ(config.briefpapier_path, "/home/x/brief.pdf");
}

// A list gives its items and a single scalar becomes a one-item list. A mapping gives an empty
// list here, while the strict load rejects it.
TEST(CompanyConfig, FormatsListShapes)
{
    EXPECT_EQ(parse("output:\n  formats: []\n").output.formats, QStringList{});
    EXPECT_EQ(parse("output:\n  formats: [xrechnung_xml]\n").output.formats, QStringList{"xrechnung_xml"});
    EXPECT_EQ(parse("output:\n  formats: xrechnung_xml\n").output.formats, QStringList{"xrechnung_xml"});
    EXPECT_EQ(parse("output:\n  formats: {zugferd: 1}\n").output.formats, QStringList{});
}

// from_yaml stores the raw port text without checking it, so a bad port does not stop the rest of
// the file from loading. Each case has text, a fraction, or a number outside the port range, and
// each must raise an error only when smtp_port() is called.
TEST(CompanyConfig, BadSmtpPortFailsOnlyWhenThePortIsAskedFor)
{
    struct Case {
        const char* port;
        const char* message;
    };
    for (const Case& c : {Case{"abc", "email.smtp_port „abc“ keine ganze Zahl"}, Case{"58.7", "„58.7“ keine ganze Zahl"},
                          Case{"0", "0 kein gültiger Port"}, Case{"70000", "70000 kein gültiger Port"}}) {
        const CompanyConfig config = parse((std::string("email:\n  smtp_port: '") + c.port + "'\n").c_str());
        EXPECT_EQ(config.email.smtp_port_text, c.port);
        try {
            // ADD_FAILURE runs only when smtp_port() returns instead of throwing. It records the
            // port text so the failing case can be identified.
            static_cast<void>(config.email.smtp_port());
            ADD_FAILURE() << c.port;
        } catch (const ConfigError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
}

// Each bad file (missing, broken YAML, list at the top level) makes load throw with its own
// message, while load_or_empty gives the defaults for it. A valid file reads the same both ways.
TEST(CompanyConfig, StrictLoadRaisesWhileReadOnlyLoadGivesDefaults)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("fehlt.yaml"));
    EXPECT_THAT(error_of(missing), HasSubstr("nicht gefunden"));
    expect_defaults(CompanyConfig::load_or_empty(missing), "missing");

    const QString broken = dir.filePath(QStringLiteral("kaputt.yaml"));
    write_raw(broken, "seller:\n  name: [offen\n");
    // The message carries the line of the syntax error in the form (Zeile 3) for this two-line
    // file with its unclosed bracket.
    EXPECT_THAT(error_of(broken), HasSubstr("(Zeile 3)"));
    expect_defaults(CompanyConfig::load_or_empty(broken), "broken");

    const QString list = dir.filePath(QStringLiteral("liste.yaml"));
    write_raw(list, "- seller\n");
    EXPECT_THAT(error_of(list), HasSubstr("eine Liste"));
    expect_defaults(CompanyConfig::load_or_empty(list), "list");

    const QString good = dir.filePath(QStringLiteral("config.yaml"));
    write_raw(good, "seller:\n  name: Muster GmbH\n");
    EXPECT_EQ(CompanyConfig::load(good).seller.name, "Muster GmbH");
    EXPECT_EQ(CompanyConfig::load_or_empty(good).seller.name, "Muster GmbH");
}

// The way every writer works: whole document in, a few keys changed, whole document out.
TEST(CompanyConfig, WriterKeepsUnknownKeysAndSortsTheTopLevel)
{
    // The file mixes known and unknown keys, a null output section and a quoted postcode. This
    // shows what the write keeps and how it quotes values.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.yaml"));
    write_raw(path, "validator:\n  enabled: false\n  eigener_schluessel: 7\nseller:\n  postcode: '01234'\n"
                    "output: ~\nemail:\n  smtp_port: 587\nbriefpapier_path: ''\nzusatz: [a, b]\n");

    YAML::Node document = read_yaml_file(path, MissingFile::Empty);
    // The output section is null in the file; the expected text shows it written back as a map
    // holding the new keys. This means writing through the returned node changes the document
    // itself.
    YAML::Node output = section_for_update(document, "output");
    output["directory"] = text_node(QStringLiteral("/srv/rechnungen"));
    // formats is replaced by a new, empty sequence and then filled, so it is written as a block
    // list with one item.
    output["formats"] = YAML::Node(YAML::NodeType::Sequence);
    output["formats"].push_back(text_node(QStringLiteral("zugferd")));
    section_for_update(document, "email")["enabled"] = truth_node(true);
    write_yaml_file(path, document);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Top-level keys and nested keys come out sorted alphabetically (eigener_schluessel before
    // enabled). Unknown keys such as zusatz survive. Values that would read back as another type,
    // such as 01234 and the empty string, are double-quoted.
    EXPECT_EQ(file.readAll(),
              "briefpapier_path: \"\"\n"
              "email:\n  enabled: true\n  smtp_port: 587\n"
              "output:\n  directory: /srv/rechnungen\n  formats:\n    - zugferd\n"
              "seller:\n  postcode: \"01234\"\n"
              "validator:\n  eigener_schluessel: 7\n  enabled: false\n"
              "zusatz:\n  - a\n  - b\n");

    // Loading the written file strictly gives the updated values, so the writer's output stays
    // valid input.
    const CompanyConfig config = CompanyConfig::load(path);
    EXPECT_TRUE(config.email.enabled);
    EXPECT_EQ(config.email.smtp_port(), 587);
    EXPECT_EQ(config.seller.postcode, "01234");
    EXPECT_EQ(config.output.directory, "/srv/rechnungen");
}

// The strict load refuses shapes the lenient parse forgives: a section that is not a map, a format
// other than zugferd or xrechnung_xml (matched case-sensitively), formats given as a map, an
// unknown payment means name, and an unknown page_source. The numeric payment code 59, an empty
// formats list, valueless sections and an empty page_source all pass.
TEST(CompanyConfig, StrictLoadRefusesWrongSectionsAndUnknownFormats)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.yaml"));
    struct Case {
        const char* yaml;
        const char* message;  // empty: accepted
    };
    const Case cases[] = {
        {"seller: Muster GmbH\n", "In config.yaml ist „seller“ kein Abschnitt mit Schlüssel: Wert-Einträgen."},
        {"email: [smtp.example.com]\n", "„email“ kein Abschnitt"},
        {"output:\n  formats: [zugferd, xrechnung]\n",
         "In config.yaml ist output.formats „xrechnung“ kein bekanntes Format – erlaubt sind zugferd und "
         "xrechnung_xml."},
        {"output:\n  formats: ZUGFeRD\n", "output.formats „ZUGFeRD“ kein bekanntes Format"},
        {"output:\n  formats: {zugferd: 1}\n", "output.formats keine Liste von Formaten"},
        {"output:\n  formats: []\n", ""},
        {"output:\n  formats: [xrechnung_xml, zugferd]\nseller:\nemail:\n", ""},
        {"seller:\n  payment_means_code: Tauschhandel\n",
         "In config.yaml ist seller.payment_means_code „Tauschhandel“ keine bekannte Zahlungsart"},
        {"seller:\n  payment_means_code: 59\n", ""},
        {"pdf: eigenes Layout\n", "„pdf“ kein Abschnitt"},
        {"pdf:\n  page_source: excel\n",
         "In config.yaml ist pdf.page_source „excel“ unbekannt – erlaubt sind auto, workbook und own_layout."},
        {"pdf:\n  page_source: ''\n", ""},
    };
    for (const Case& c : cases) {
        write_raw(path, c.yaml);
        // An empty message marks input that must load. Every rejected file must still open through
        // load_or_empty.
        if (*c.message == '\0') {
            EXPECT_NO_THROW(CompanyConfig::load(path)) << c.yaml;
            continue;
        }
        EXPECT_THAT(error_of(path), HasSubstr(c.message)) << c.yaml;
        EXPECT_NO_THROW(CompanyConfig::load_or_empty(path)) << c.yaml;
    }
}

// Further accounts, the way of paying and the creditor id; entries without an IBAN and shapes
// that are no list of accounts are left out without failing.
TEST(CompanyConfig, PaymentKeys)
{
    // Only account entries that are maps with an iban are kept, and the iban and holder are
    // trimmed. The payment means name SEPA-Lastschrift becomes code 59.
    const CompanyConfig config = CompanyConfig::from_yaml(YAML::Load(R"(
seller:
  iban: DE02120300000000202051
  account_holder: ' Sommer Holding KG '
  accounts:
    - {iban: ' DE02100100100006820101 ', bic: PBNKDEFF, bank_name: Postbank, account_holder: Martina Sommer}
    - {bic: OHNEIBAN}
    - nur Text
    - [eine, Liste]
  payment_means_code: SEPA-Lastschrift
  creditor_id: DE98ZZZ09999999999
)"));
    // Three of the four entries are dropped: one has no iban, one is a plain scalar and one is a
    // list.
    ASSERT_EQ(config.seller.accounts.size(), 1);
    EXPECT_EQ(config.seller.accounts[0].iban, QStringLiteral("DE02100100100006820101"));
    EXPECT_EQ(config.seller.accounts[0].bic, QStringLiteral("PBNKDEFF"));
    EXPECT_EQ(config.seller.accounts[0].bank, QStringLiteral("Postbank"));
    EXPECT_EQ(config.seller.accounts[0].holder, QStringLiteral("Martina Sommer"));
    EXPECT_EQ(config.seller.account_holder, QStringLiteral("Sommer Holding KG"));
    EXPECT_EQ(config.seller.payment_means_code, QStringLiteral("59"));
    EXPECT_EQ(config.seller.creditor_id, QStringLiteral("DE98ZZZ09999999999"));

    // A scalar accounts value gives an empty list. With no payment_means_code the code is 58, and
    // a missing account_holder stays a null QString.
    const CompanyConfig plain = CompanyConfig::from_yaml(YAML::Load("seller:\n  accounts: DE02100100100006820101\n"));
    EXPECT_TRUE(plain.seller.accounts.isEmpty());
    EXPECT_EQ(plain.seller.payment_means_code, QStringLiteral("58"));
    EXPECT_EQ(plain.seller.account_holder, QString());
}

// Files written before the key existed get the automatic page source.
TEST(CompanyConfig, PageSource)
{
    // A missing pdf section, a valueless one and auto all give Auto. The value is trimmed before
    // matching, as ' own_layout ' shows.
    struct Case {
        const char* yaml;
        PageSource expected;
    };
    const Case cases[] = {
        {"seller:\n  name: A\n", PageSource::Auto},
        {"pdf:\n", PageSource::Auto},
        {"pdf:\n  page_source: auto\n", PageSource::Auto},
        {"pdf:\n  page_source: workbook\n", PageSource::Workbook},
        {"pdf:\n  page_source: ' own_layout '\n", PageSource::OwnLayout},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.yaml).pdf.page_source, c.expected) << c.yaml;
    }
    // settings_field gives the place in the settings form that belongs to the config key
    // pdf.page_source.
    EXPECT_EQ(settings_field(u"pdf.page_source"), QStringLiteral("Einstellungen › Ausgabe › Rechnungsseite"));
}
