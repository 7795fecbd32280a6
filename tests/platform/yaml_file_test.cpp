/*
 * Tests reading and writing YAML configuration files, and the helpers that turn YAML nodes into
 * texts, truths and whole numbers. A fixture gives each test its own temporary directory, writes
 * raw bytes into it and reads bytes back, so a test can check what the reader makes of given bytes
 * and exactly which bytes the writer leaves. Failures are caught as ConfigError or
 * TextEncodingError and checked by substrings of their German messages, which quote the file path
 * with native separators. Where python3 with its yaml module runs, written files are also parsed
 * by PyYAML and compared as compact JSON, so texts must survive a YAML 1.1 reader as texts.
 */
#include "platform/config_error.h"
#include "platform/text_encoding_error.h"
#include "platform/yaml_file.h"
#include "platform/yaml_values.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>

using namespace tabulon;
using ::testing::HasSubstr;

namespace {

// Fixture for the file tests: gtest builds a new instance per test, so each test starts with an
// empty directory of its own.
class YamlFile : public ::testing::Test
{
protected:
    // Builds the path inside the temporary directory; the file or its folders need not exist yet.
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Writes the bytes unchanged, so a test can place content no YAML writer would produce, such
    // as invalid UTF-8. A failed open is only an expectation, so the test is marked failed but the
    // path still comes back. WriteOnly on a QFile truncates, so a name reused inside a loop holds
    // only the newest content, and the QFile closes when it leaves scope, before the path reaches
    // the reader.
    QString write_raw(const QString& name, const QByteArray& content) const
    {
        const QString file_path = path(name);
        QFile file(file_path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file_path;
    }

    // Gives the exact bytes on disk, used to check the writer's output and that a refused or
    // failed file was left as it was.
    static QByteArray read_raw(const QString& file_path)
    {
        QFile file(file_path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Returns the message of the ConfigError the action throws. If the action returns normally,
    // the test is marked failed and an empty string comes back, so the substring checks that
    // follow fail as well. Exceptions of any other type are not caught here.
    static std::string error_of(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const ConfigError& error) {
            return error.what();
        }
        ADD_FAILURE() << "no ConfigError";
        return {};
    }

    // The file as an independent YAML reader (PyYAML, a YAML 1.1 reader) sees it, as compact
    // JSON with the key order of the file. Values JSON cannot hold show up as "<type:value>".
    static QByteArray as_seen_by_python(const QString& file_path)
    {
        // The script gets the file path as its first argument. ensure_ascii=False keeps non-ASCII
        // characters as themselves, so the expected JSON can hold them literally, and the compact
        // separators make the output comparable byte for byte.
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import json, sys, yaml\n"
                                     "data = yaml.safe_load(open(sys.argv[1], encoding='utf-8'))\n"
                                     "print(json.dumps(data, ensure_ascii=False, separators=(',', ':'),\n"
                                     "      default=lambda o: '<%s:%s>' % (type(o).__name__, o)))\n"),
                      file_path});
        // Thirty seconds at most. A process that never started also makes waitForFinished return
        // false, which fails this expectation.
        EXPECT_TRUE(python.waitForFinished(30000));
        // Python's standard error is attached, so a traceback such as a YAML parse error shows up
        // in the failure message.
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        // The trim drops the newline print adds.
        return python.readAllStandardOutput().trimmed();
    }

    // Used to skip the PyYAML comparisons instead of failing them when python3 or its yaml module
    // is missing. A crash counts as unavailable just like a nonzero exit.
    static bool python_available()
    {
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import yaml")});
        return python.waitForFinished(30000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
    }

    // Removes itself with everything the test wrote when the fixture is destroyed.
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(YamlFile, EmptyDocumentsReadAsEmptyMapping)
{
    // None of these contents holds a mapping entry: nothing at all, a comment, an explicit null,
    // and three bytes with no document after them. Each must read as an empty map rather than a
    // null node, so callers can index into the result at once.
    for (const QByteArray& content : {QByteArray(), QByteArray("# nur ein Kommentar\n"), QByteArray("~\n"),
                                     QByteArray("\xEF\xBB\xBF")}) {
        const YAML::Node document = read_yaml_file(write_raw(QStringLiteral("leer.yaml"), content));
        EXPECT_TRUE(document.IsMap()) << content.toStdString();
        EXPECT_EQ(document.size(), 0u) << content.toStdString();
    }
}

TEST_F(YamlFile, MissingFileIsAnErrorUnlessAWriterAsksForAnEmptyMapping)
{
    // The folder does not exist either, so the path cannot be found at any level.
    const QString missing = path(QStringLiteral("fehlt/config.yaml"));
    EXPECT_THAT(error_of([&] { read_yaml_file(missing); }),
                HasSubstr(QDir::toNativeSeparators(missing).toStdString() + "“ wurde nicht gefunden"));
    // MissingFile::Empty suits callers that are about to write the file: they get an empty map to
    // fill.
    const YAML::Node empty = read_yaml_file(missing, MissingFile::Empty);
    EXPECT_TRUE(empty.IsMap());
    EXPECT_EQ(empty.size(), 0u);
    // Reading with MissingFile::Empty creates nothing on disk.
    EXPECT_FALSE(QFile::exists(missing));
}

// Each case is either YAML that does not parse or a valid document whose root is not a mapping.
// Every message must quote the file path and either the line the parser stopped on or the kind of
// root it found.
TEST_F(YamlFile, BrokenOrNonMappingDocumentsNameFileAndLine)
{
    struct Case {
        const char* content;
        const char* expected;
    };
    const Case cases[] = {
        {"seller:\n  name: Muster\n  city: [Berlin\n", "(Zeile 4)"},
        {"email:\n  enabled: true\n enabled: false\n", "(Zeile 3)"},
        {"name: a: b\n", "(Zeile 1)"},
        {"- zugferd\n- xrechnung_xml\n", "enthält auf oberster Ebene eine Liste"},
        {"nur ein Wert\n", "enthält auf oberster Ebene ein einzelner Wert"},
    };
    for (const Case& c : cases) {
        const QString file_path = write_raw(QStringLiteral("kaputt.yaml"), c.content);
        const std::string message = error_of([&] { read_yaml_file(file_path); });
        // The path is expected between German quotation marks, as the reader quotes it.
        EXPECT_THAT(message, HasSubstr("„" + QDir::toNativeSeparators(file_path).toStdString() + "“")) << c.content;
        EXPECT_THAT(message, HasSubstr(c.expected)) << c.content;
    }
}

// Read anyway, such a file would come back with replacement characters, and the next writer would
// save them for good.
TEST_F(YamlFile, FilesNotInUtf8AreRefusedWithFileAndLine)
{
    // Each case pairs a byte content that is not valid UTF-8 with the line holding its first bad
    // byte.
    struct Case {
        const char* name;
        QByteArray content;
        int line;
    };
    const Case cases[] = {
        {"Windows-1252 umlaut", "seller:\n  name: M\xFCller\n", 2},
        {"UTF-16 with byte order mark", QByteArray("\xFF\xFEs\0e\0l\0", 8), 1},
        {"a lone continuation byte", "a: 1\nb: 2\nc: \x80\n", 3},
        {"overlong form of a slash", "a: \xC0\xAF\n", 1},
        {"an encoded surrogate", "a: 1\nb: \xED\xA0\x80\n", 2},
        {"cut off in the last line", "a: \xC3", 1},
    };
    for (const Case& c : cases) {
        const QString file_path = write_raw(QStringLiteral("ansi.yaml"), c.content);
        try {
            read_yaml_file(file_path);
            ADD_FAILURE() << c.name << ": read";
        } catch (const TextEncodingError& error) {
            EXPECT_THAT(error.what(), HasSubstr("Die Datei „" + QDir::toNativeSeparators(file_path).toStdString()
                                                + "“ ist nicht in UTF-8 gespeichert: Zeile " + std::to_string(c.line)
                                                + " "))
                << c.name;
        }
        // A refused file stays byte for byte as written: reading never rewrites it.
        EXPECT_EQ(read_raw(file_path), c.content) << c.name;
    }

    // A valid file with characters of two, three and four bytes reads back exactly, so the refusal
    // above is about invalid sequences, not about non-ASCII text.
    const QString utf8 =
        write_raw(QStringLiteral("utf8.yaml"), "\xEF\xBB\xBFseller:\n  name: M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80\n");
    EXPECT_EQ(read_text(read_yaml_file(utf8)["seller"]["name"]), QString::fromUtf8("Müller € \xF0\x9F\x98\x80"));
}

TEST(YamlValues, ReadingFollowsTheDefaultAndTruthRules)
{
    // The values are loaded with YAML::Load directly, not through read_yaml_file, so these checks
    // cover only the value helpers.
    const YAML::Node doc = YAML::Load(
        "plz: 01234\nleer: ''\nnix:\ntilde: ~\nliste: [a]\nblanks: '  x '\n"
        "j1: yes\nj2: On\nj3: TRUE\nj4: y\nn1: no\nn2: Off\nn3: 'false'\nn4: 0\nz1: 1\nt1: abc\nt2: ''\n"
        "w1: ' 20 '\nw2: '+5'\nw3: -3\nw4: 5.0\nw5: abc\nw6: 99999999999999999999\nw7: ''\n");
    // read_text keeps the scalar as written, so the unquoted 01234 keeps its leading zero.
    EXPECT_EQ(read_text(doc["plz"]), "01234");
    // An empty quoted text is a value and wins over the default; an empty value, a tilde, a
    // missing key and a list all give the default.
    EXPECT_EQ(read_text(doc["leer"], "x"), "");
    EXPECT_EQ(read_text(doc["nix"], "x"), "x");
    EXPECT_EQ(read_text(doc["tilde"], "x"), "x");
    EXPECT_EQ(read_text(doc["fehlt"], "x"), "x");
    EXPECT_EQ(read_text(doc["liste"], "x"), "x");
    // Blanks around a text are kept, unlike for whole numbers below.
    EXPECT_EQ(read_text(doc["blanks"]), "  x ");

    // Besides yes, On, TRUE, y and 1, the text abc and even a list read as true with a default of
    // false.
    for (const char* key : {"j1", "j2", "j3", "j4", "z1", "t1", "liste"}) {
        EXPECT_TRUE(read_truth(doc[key], false)) << key;
    }
    // These read as false even with a default of true: no, Off, a quoted false, 0 and an empty
    // quoted text.
    for (const char* key : {"n1", "n2", "n3", "n4", "t2"}) {
        EXPECT_FALSE(read_truth(doc[key], true)) << key;
    }
    // An empty value and a missing key both give the default given.
    EXPECT_TRUE(read_truth(doc["nix"], true));
    EXPECT_FALSE(read_truth(doc["fehlt"], false));

    // Blanks around a whole number are trimmed and a plus sign is allowed, so ' 20 ' gives 20 and
    // '+5' gives 5.
    EXPECT_EQ(read_whole_number(doc["w1"]), 20);
    EXPECT_EQ(read_whole_number(doc["w2"]), 5);
    EXPECT_EQ(read_whole_number(doc["w3"]), -3);
    // A fraction even when whole, a text, a twenty-digit number, an empty text, an empty value, a
    // missing key and a list all give nullopt rather than a guessed number.
    for (const char* key : {"w4", "w5", "w6", "w7", "nix", "fehlt", "liste"}) {
        EXPECT_EQ(read_whole_number(doc[key]), std::nullopt) << key;
    }

    // is_unset separates an empty value or missing key from an empty quoted text, which counts as
    // set.
    EXPECT_TRUE(is_unset(doc["nix"]));
    EXPECT_TRUE(is_unset(doc["fehlt"]));
    EXPECT_FALSE(is_unset(doc["leer"]));
    // A section read under a key that holds a scalar, or from a scalar node itself, comes back
    // empty.
    EXPECT_EQ(read_section(doc, "plz").size(), 0u);
    EXPECT_EQ(read_section(doc["plz"], "x").size(), 0u);
}

TEST(YamlValues, SectionForUpdateReplacesOnlyWhatIsNoMapping)
{
    // a holds an empty value, b a text, c a map with one entry, and neu is missing.
    YAML::Node doc = YAML::Load("a:\nb: text\nc: {keep: 1}\n");
    for (const char* key : {"a", "b", "neu"}) {
        // The returned node writes through to the document, so setting x on it changes doc.
        YAML::Node section = section_for_update(doc, key);
        section["x"] = text_node(QStringLiteral("z"));
    }
    // Since c already is a map, its entry keep stays and x is added after it.
    section_for_update(doc, "c")["x"] = text_node(QStringLiteral("z"));
    // The expected render shows block style with two-space indentation, keys in insertion order,
    // neu last as it was added last.
    EXPECT_EQ(render_yaml(doc), "a:\n  x: z\nb:\n  x: z\nc:\n  keep: 1\n  x: z\nneu:\n  x: z\n");
}

TEST_F(YamlFile, WrittenTextsComeBackAsTextsForAnIndependentReader)
{
    // The check needs PyYAML; without it the test is skipped, not failed.
    if (!python_available()) {
        GTEST_SKIP() << "python3 with the yaml module is missing (scripts/bootstrap installs python3-yaml)";
    }
    // A default-constructed node becomes a map on its first keyed access, and texte becomes a
    // sequence with its first push_back.
    YAML::Node doc;
    YAML::Node texts = doc["texte"];
    // Each sample is a text that a YAML 1.1 reader would take as something else if written plain:
    // numbers with leading zeros, booleans and nulls in their many spellings, a date, hex, a time,
    // infinity, or text starting with a YAML indicator or quote. text_node must keep them all
    // texts for PyYAML.
    const QStringList samples = {
        "0815", "true", "1.5", "~", "", "yes", "No", "OFF", "y", "null", "2024-01-15", "-5", "+1", ".5",
        "1e3", "0x1F", "12:30", ".inf", "Müller & Söhne GmbH", "Straße 1", "RE_{invoice_number}_{date}",
        "Zeile 1\nZeile 2\n\nGrüße", " vorn und hinten ", "a: b", "# kein Kommentar", "- kein Eintrag",
        "'einfach'", "\"doppelt\"", "DE89 3704 0044 0532 0130 00", "€ 19,00", "- ", "@at", "!tag"};
    for (const QString& sample : samples) {
        texts.push_back(text_node(sample));
    }
    // Nodes from the typed helpers keep their types for PyYAML: 587 and -3 come back as numbers,
    // the truth nodes as booleans and null_node as null.
    doc["zahl"] = number_node(587);
    doc["negativ"] = number_node(-3);
    doc["wahr"] = truth_node(true);
    doc["falsch"] = truth_node(false);
    doc["nichts"] = null_node();
    // A plain std::string assigned without text_node must also come back as the text 12345, not as
    // a number.
    doc["aus_cpp_gesetzt"] = std::string("12345");
    // Empty collections must stay an empty list and an empty map rather than null.
    doc["leer_liste"] = YAML::Node(YAML::NodeType::Sequence);
    doc["leer_map"] = YAML::Node(YAML::NodeType::Map);

    // None of these folders exists yet; write_yaml_file has to create them.
    const QString file_path = path(QStringLiteral("neu/unter/ordner/config.yaml"));
    write_yaml_file(file_path, doc);

    QStringList expected_texts;
    for (const QString& sample : samples) {
        // Each sample goes through Qt's JSON writer as a one-element list with the brackets cut
        // off, so quotes and newlines are escaped the same way Python prints them.
        expected_texts.append(QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{sample}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
    }
    // The keys appear in alphabetical order though they were added in another, because the default
    // write sorts them and PyYAML keeps the order of the file.
    const QByteArray expected = QStringLiteral(
        "{\"aus_cpp_gesetzt\":\"12345\",\"falsch\":false,\"leer_liste\":[],\"leer_map\":{},"
        "\"negativ\":-3,\"nichts\":null,\"texte\":[%1],\"wahr\":true,\"zahl\":587}")
                                    .arg(expected_texts.join(u','))
                                    .toUtf8();
    EXPECT_EQ(as_seen_by_python(file_path), expected);

    const QByteArray raw = read_raw(file_path);
    EXPECT_TRUE(raw.contains("Müller & Söhne GmbH")) << "non-ASCII must be written as it is";
    EXPECT_FALSE(raw.contains("\\u")) << raw.toStdString();
    EXPECT_TRUE(raw.endsWith('\n'));
    // Texts that look like numbers or booleans are written in double quotes, each list entry on
    // its own line.
    EXPECT_TRUE(raw.contains("texte:\n  - \"0815\"\n  - \"true\"\n")) << "block style, one entry per line";

    // Our own reader sees the same texts.
    const YAML::Node back = read_yaml_file(file_path);
    // ASSERT stops the test here if the count differs, so the loop below never indexes past the
    // list.
    ASSERT_EQ(back["texte"].size(), static_cast<std::size_t>(samples.size()));
    for (qsizetype i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(read_text(back["texte"][static_cast<std::size_t>(i)]), samples[i]);
    }
}

TEST_F(YamlFile, RoundTripKeepsTypesUnknownKeysAndOrder)
{
    if (!python_available()) {
        GTEST_SKIP() << "python3 with the yaml module is missing (scripts/bootstrap installs python3-yaml)";
    }
    // The hand-written file mixes YAML 1.1 truth words, a quoted postcode, a quoted number, flow
    // lists, a tilde path, an empty text and keys of its own in unsorted order. Reading and
    // writing must keep each value with its type and every key.
    const QString file_path = write_raw(QStringLiteral("config.yaml"),
                                        "# von Hand geschrieben\n"
                                        "validator:\n  enabled: no\n"
                                        "seller:\n  postcode: '01234'\n  name: Bäckerei Ölmühle\n  zahl_als_text: \"587\"\n"
                                        "email:\n  enabled: yes\n  use_tls: off\n  smtp_port: 587\n"
                                        "output:\n  formats: [zugferd, xrechnung_xml]\n  directory: ~/Rechnungen\n"
                                        "briefpapier_path: ''\n"
                                        "eigenes:\n  Zeta: 1\n  alpha: 2\n  Äpfel: 3\n  beta: [1, 2]\n");
    // The comment line is not part of the node, so it does not reach the written files.
    YAML::Node doc = read_yaml_file(file_path);

    const QString sorted_path = path(QStringLiteral("sortiert.yaml"));
    write_yaml_file(sorted_path, doc);
    // With the default order keys are sorted inside each map: Zeta before alpha and Äpfel after
    // beta, so characters compare by code, not alphabetically. The words no, yes and off come out
    // as booleans, while '01234' and "587" stay texts.
    EXPECT_EQ(as_seen_by_python(sorted_path),
              QStringLiteral("{\"briefpapier_path\":\"\","
                             "\"eigenes\":{\"Zeta\":1,\"alpha\":2,\"beta\":[1,2],\"Äpfel\":3},"
                             "\"email\":{\"enabled\":true,\"smtp_port\":587,\"use_tls\":false},"
                             "\"output\":{\"directory\":\"~/Rechnungen\",\"formats\":[\"zugferd\",\"xrechnung_xml\"]},"
                             "\"seller\":{\"name\":\"Bäckerei Ölmühle\",\"postcode\":\"01234\",\"zahl_als_text\":\"587\"},"
                             "\"validator\":{\"enabled\":false}}")
                  .toUtf8());
    // The flow lists of the input are written in block style, so no bracket is left.
    EXPECT_FALSE(read_raw(sorted_path).contains('[')) << "lists are written in block style";

    const QString kept_path = path(QStringLiteral("eigene_ordnung.yaml"));
    // KeyOrder::AsRead keeps the order of the file at every level, including Äpfel before beta.
    write_yaml_file(kept_path, doc, KeyOrder::AsRead);
    EXPECT_EQ(as_seen_by_python(kept_path),
              QStringLiteral("{\"validator\":{\"enabled\":false},"
                             "\"seller\":{\"postcode\":\"01234\",\"name\":\"Bäckerei Ölmühle\",\"zahl_als_text\":\"587\"},"
                             "\"email\":{\"enabled\":true,\"use_tls\":false,\"smtp_port\":587},"
                             "\"output\":{\"formats\":[\"zugferd\",\"xrechnung_xml\"],\"directory\":\"~/Rechnungen\"},"
                             "\"briefpapier_path\":\"\","
                             "\"eigenes\":{\"Zeta\":1,\"alpha\":2,\"Äpfel\":3,\"beta\":[1,2]}}")
                  .toUtf8());

    // A second round changes nothing.
    const QByteArray first = read_raw(sorted_path);
    write_yaml_file(sorted_path, read_yaml_file(sorted_path));
    // Writing what was read from a sorted file gives the same bytes again, so repeated saves do
    // not change the file.
    EXPECT_EQ(read_raw(sorted_path), first);
}

// Each failing write must leave the existing file exactly as it was; the last case only checks the
// message, since its target is a folder.
TEST_F(YamlFile, FailedWritesLeaveTheOldFileAlone)
{
    const QString file_path = write_raw(QStringLiteral("config.yaml"), "seller:\n  name: Alt\n");

    // The anchor's map holds an alias of itself, so the node contains itself; the writer must stop
    // with a message about nesting too deep.
    const YAML::Node cyclic = YAML::Load("a: &x\n  b: *x\n");
    EXPECT_THAT(error_of([&] { write_yaml_file(file_path, cyclic); }), HasSubstr("zu tief verschachtelt"));
    EXPECT_EQ(read_raw(file_path), "seller:\n  name: Alt\n");

    // Ten references per level, seven levels: ten million entries once written out.
    std::string laughs = "l0: &l0 [x, x, x, x, x, x, x, x, x, x]\n";
    // Each level from l1 to l7 lists the previous anchor ten times, so the entries multiply by ten
    // per level.
    for (int level = 1; level <= 7; ++level) {
        const std::string previous = "*l" + std::to_string(level - 1);
        laughs += "l" + std::to_string(level) + ": &l" + std::to_string(level) + " [" + previous;
        for (int i = 1; i < 10; ++i) {
            laughs += ", " + previous;
        }
        laughs += "]\n";
    }
    // The writer must refuse the document by its size, and the old file must stay as it was.
    EXPECT_THAT(error_of([&] { write_yaml_file(file_path, YAML::Load(laughs)); }), HasSubstr("zu groß"));
    EXPECT_EQ(read_raw(file_path), "seller:\n  name: Alt\n");

    // The folder for this path would have to be created below an existing file, so the error is
    // the one for a folder that could not be created.
    const QString below_a_file = file_path + QStringLiteral("/unmoeglich.yaml");
    EXPECT_THAT(error_of([&] { write_yaml_file(below_a_file, YAML::Node(YAML::NodeType::Map)); }),
                HasSubstr("konnte nicht angelegt werden"));
    EXPECT_EQ(read_raw(file_path), "seller:\n  name: Alt\n");

    const QString folder_in_the_way = path(QStringLiteral("ordner.yaml"));
    ASSERT_TRUE(QDir().mkpath(folder_in_the_way));
    // A folder at the target path lets the folder step succeed but the write fail, which gives a
    // different message than the case above.
    EXPECT_THAT(error_of([&] { write_yaml_file(folder_in_the_way, YAML::Node(YAML::NodeType::Map)); }),
                HasSubstr("konnte nicht geschrieben werden"));
}
