/*
 * Checks two header helpers: mailbox_addresses, which reduces an address header to the bare
 * addresses of its mailboxes, and encode_header_text, which leaves ASCII text as it is and
 * otherwise folds it into base64 encoded words. Each test works only through these two public
 * functions.
 */
#include "delivery/mime_message.h"

#include <gtest/gtest.h>

using namespace tabulon;

TEST(MimeMessage, EnvelopeAddressesComeFromEveryMailbox)
{
    // The cases cover spaces around entries, display names that hold a quoted comma or non-ASCII
    // letters, an empty header that gives no address, and empty entries between commas, which are
    // dropped.
    const struct {
        QString header;
        QStringList addresses;
    } cases[] = {
        {"a@example.org", {"a@example.org"}},
        {" a@example.org , b@example.org ", {"a@example.org", "b@example.org"}},
        {"\"Müller, Hans\" <h@example.org>, Büro <b@example.org>", {"h@example.org", "b@example.org"}},
        {"", {}},
        {"a@example.org,,", {"a@example.org"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mailbox_addresses(c.header), c.addresses) << c.header.toStdString();
}

TEST(MimeMessage, LongNonAsciiHeaderBecomesShortEncodedWordsOfWholeCharacters)
{
    // Twenty repetitions mix UTF-8 characters of one, two, three and four bytes, so the text needs
    // many encoded words and a plain byte split would cut a character.
    const QString subject = QString("Rechnung Ä€😀 ").repeated(20);
    const QByteArray encoded = encode_header_text(subject);
    QString decoded;
    for (const QByteArray& line : encoded.split('\n')) {
        const QByteArray word = line.trimmed();
        // 75 characters is the encoded-word limit of RFC 2047; after the split on newline, each
        // line holds one word plus folding whitespace, which trimmed() removes.
        ASSERT_LE(word.size(), 75);
        ASSERT_TRUE(word.startsWith("=?utf-8?B?") && word.endsWith("?="));
        // Each word decodes on its own, so no character is split across two words.
        const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12));
        const QString part = QString::fromUtf8(bytes);
        // The round trip gives back the same bytes only if the word held whole UTF-8 sequences; a
        // cut character would decode to a replacement character and re-encode differently.
        ASSERT_EQ(part.toUtf8(), bytes);
        decoded += part;
    }
    EXPECT_EQ(decoded, subject);
    EXPECT_EQ(encode_header_text("Rechnung RE-17"), "Rechnung RE-17");
}
