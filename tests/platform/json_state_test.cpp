/*
 * Tests for the JSON state file helpers: read_json_state turns anything that is not a readable
 * JSON object (missing file, folder, wrong type, broken text, bad UTF-8) into an empty ordered
 * object, and write_json_state rewrites the file with key order kept, two-blank indent and raw
 * UTF-8, creating missing folders and throwing ConfigError when it cannot write. The two helpers
 * reach the file bytes directly, so every check compares what is really on disk and not what the
 * code under test reads back.
 */
#include "platform/config_error.h"
#include "platform/json_state.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tabulon;

namespace {

void write_raw(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // A failed ASSERT here only returns from write_raw, not from the test, so the test goes on and
    // fails at its own checks.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray read_raw(const QString& path)
{
    QFile file(path);
    // EXPECT because gtest's ASSERT needs a void function; after a failed open the caller's byte
    // comparison still fails visibly.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

}  // namespace

TEST(JsonState, AnythingButAnObjectReadsAsEmptyObject)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("companies.json"));
    EXPECT_EQ(read_json_state(path), nlohmann::ordered_json::object()) << "missing file";
    // Empty file, array, bare string, null, an object cut off before its brace, and an object
    // holding a byte that is not valid UTF-8: each must read as an empty object.
    for (const QByteArray& content : {QByteArray(), QByteArray("[1, 2]"), QByteArray("\"aktiv\""), QByteArray("null"),
                                     QByteArray("{\"active\": \"a\""), QByteArray("{\"active\": \"\xff\"}")}) {
        write_raw(path, content);
        const nlohmann::ordered_json state = read_json_state(path);
        EXPECT_TRUE(state.is_object()) << content.toStdString();
        EXPECT_TRUE(state.empty()) << content.toStdString();
    }
    EXPECT_EQ(read_json_state(dir.path()), nlohmann::ordered_json::object()) << "a folder";
}

TEST(JsonState, RewriteKeepsUnknownKeysInTheirOrderAndWritesUtf8WithTwoBlanks)
{
    QTemporaryDir dir;
    // The path climbs back out of daten/firmen with "..", which only resolves once that folder
    // exists, hence the mkpath first.
    const QString path = dir.filePath(QStringLiteral("daten/firmen/../companies.json"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("daten/firmen"))));
    write_raw(path, "{\"zuletzt\": {\"b\": 1, \"a\": [true, null]}, \"active\": \"alt\", \"notiz\": \"Bäcker\\u00e4\"}");

    nlohmann::ordered_json state = read_json_state(path);
    state["active"] = "müller-söhne";
    write_json_state(path, state);

    // Keys keep their file order at every depth, arrays put one item per line, the escape comes
    // back as a raw ä, and the file ends with a newline.
    EXPECT_EQ(read_raw(path),
              "{\n"
              "  \"zuletzt\": {\n"
              "    \"b\": 1,\n"
              "    \"a\": [\n"
              "      true,\n"
              "      null\n"
              "    ]\n"
              "  },\n"
              "  \"active\": \"müller-söhne\",\n"
              "  \"notiz\": \"Bäckerä\"\n"
              "}\n");
}

TEST(JsonState, WritingCreatesTheFolderAndReportsFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("neu/tief/companies.json"));
    // Neither neu nor tief exists yet, so the write has to create both folders.
    write_json_state(path, {{"active", "a"}});
    EXPECT_EQ(read_raw(path), "{\n  \"active\": \"a\"\n}\n");

    // Here the existing file is treated as a folder, which cannot be created, so the write must
    // throw.
    const QString below_a_file = path + QStringLiteral("/companies.json");
    EXPECT_THROW(write_json_state(below_a_file, {{"active", "b"}}), ConfigError);

    // A text that is not UTF-8 must not produce a half-valid file.
    EXPECT_THROW(write_json_state(path, {{"active", "\xff"}}), ConfigError);
    // The failed write left the earlier content byte for byte in place.
    EXPECT_EQ(read_raw(path), "{\n  \"active\": \"a\"\n}\n");
}
