/*
 * Uses qpdf to find the first thing that keeps a PDF from becoming PDF/A: encryption, unreadable
 * data, JavaScript, forbidden actions, unembedded fonts, external content, PostScript or LZW data.
 * pdfa_obstacle parses the bytes and turns every failure into a reason text. first_obstacle walks
 * every object reachable from the trailer and hands each dictionary, or stream dictionary, to
 * obstacle_of. The result is a German reason for the first hit, or nullopt.
 */
#include "page_source/pdfa_precheck.h"

// qpdf 11: use std::shared_ptr throughout instead of its old PointerHolder.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tabulon {
namespace {

// Actions PDF/A-2 and -3 forbid besides JavaScript and Launch.
constexpr std::array<std::string_view, 9> FORBIDDEN_ACTIONS = {
    "/Sound", "/Movie", "/ResetForm", "/ImportData", "/Hide", "/SetOCGState", "/Rendition", "/Trans", "/GoTo3DView",
};

// A /Type0 font has no program of its own. Its descendant CIDFont is reached by the walk and
// checked under its own subtype.
constexpr std::array<std::string_view, 5> FONT_FILE_SUBTYPES = {
    "/Type1", "/MMType1", "/TrueType", "/CIDFontType0", "/CIDFontType2",
};

QString quoted(const std::string& text)
{
    return QStringLiteral("„%1“").arg(QString::fromStdString(text));
}

// The font's name as the user knows it: without the subset tag ("ABCDEF+Calibri").
std::string font_name(QPDFObjectHandle font)
{
    QPDFObjectHandle base = font.getKey("/BaseFont");
    // getName keeps the leading slash, hence substr(1). A name of exactly seven characters such as
    // ABCDEF+ is left whole, since only longer names lose their first seven.
    std::string name = base.isName() ? base.getName().substr(1) : std::string("unbenannt");
    if (name.size() > 7 && name[6] == '+') {
        name.erase(0, 7);
    }
    return name;
}

bool embedded(QPDFObjectHandle font)
{
    QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
    if (!descriptor.isDictionary()) {
        return false;
    }
    // Any one of the three keys is enough, but only when it holds a stream.
    for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"}) {
        if (descriptor.getKey(key).isStream()) {
            return true;
        }
    }
    return false;
}

bool has_filter(QPDFObjectHandle dict, const char* filter)
{
    // /Filter may be a single name or an array of names; any other form never matches.
    QPDFObjectHandle filters = dict.getKey("/Filter");
    if (filters.isNameAndEquals(filter)) {
        return true;
    }
    if (filters.isArray()) {
        for (QPDFObjectHandle entry : filters.aitems()) {
            if (entry.isNameAndEquals(filter)) {
                return true;
            }
        }
    }
    return false;
}

// The obstacle a single dictionary (or a stream's dictionary) stands for.
std::optional<QString> obstacle_of(QPDFObjectHandle dict, bool is_stream)
{
    QPDFObjectHandle subtype = dict.getKey("/Subtype");
    const std::string subtype_name = subtype.isName() ? subtype.getName() : std::string();
    // Subtypes missing from FONT_FILE_SUBTYPES, such as /Type3 or /Type0, pass this check.
    if (dict.getKey("/Type").isNameAndEquals("/Font") || (dict.hasKey("/BaseFont") && !subtype_name.empty())) {
        for (std::string_view kind : FONT_FILE_SUBTYPES) {
            if (subtype_name == kind && !embedded(dict)) {
                return QStringLiteral("Schrift %1 nicht eingebettet").arg(quoted(font_name(dict)));
            }
        }
    }
    // /S names other things too (structure roles, groups, page labels); a structure element,
    // whose role may be any name, carries its /Type.
    QPDFObjectHandle type = dict.getKey("/Type");
    QPDFObjectHandle action = dict.getKey("/S");
    const bool is_action = action.isName() && (type.isNull() || type.isNameAndEquals("/Action"));
    if (dict.hasKey("/JS") || (is_action && action.getName() == "/JavaScript")) {
        return QStringLiteral("enthält JavaScript");
    }
    if (is_action && action.getName() == "/Launch") {
        return QStringLiteral("enthält eine Aktion, die ein Programm startet");
    }
    for (std::string_view forbidden : FORBIDDEN_ACTIONS) {
        if (is_action && action.getName() == forbidden) {
            return QStringLiteral("enthält die Aktion %1").arg(QString::fromStdString(action.getName().substr(1)));
        }
    }
    // On a stream dictionary, /F and /FFilter point its data to an external file. Only streams are
    // checked, since /F has other meanings elsewhere.
    if (is_stream && (dict.hasKey("/F") || dict.hasKey("/FFilter"))) {
        return QStringLiteral("verweist auf Inhalte außerhalb der Datei");
    }
    // A form XObject carrying /Ref imports its page from another file.
    if (dict.hasKey("/Ref") && subtype_name == "/Form") {
        return QStringLiteral("verweist auf Inhalte außerhalb der Datei");
    }
    if (subtype_name == "/PS" || dict.getKey("/Subtype2").isNameAndEquals("/PS")) {
        return QStringLiteral("enthält PostScript");
    }
    if (is_stream && (has_filter(dict, "/LZWDecode") || has_filter(dict, "/LZW"))) {
        return QStringLiteral("enthält LZW-komprimierte Daten");
    }
    return std::nullopt;
}

// Walks everything reachable from the trailer once, direct objects included (actions often sit
// directly in an annotation), without recursion: a crafted file may nest deeply.
std::optional<QString> first_obstacle(QPDF& document)
{
    QPDFObjectHandle names = document.getRoot().getKey("/Names");
    if (names.isDictionary() && names.hasKey("/JavaScript")) {
        return QStringLiteral("enthält JavaScript");
    }
    std::set<QPDFObjGen> seen;
    // Starting at the trailer covers /Root, /Info and everything they reach; a vector serves as
    // the depth-first stack.
    std::vector<QPDFObjectHandle> pending{document.getTrailer()};
    while (!pending.empty()) {
        QPDFObjectHandle object = pending.back();
        pending.pop_back();
        // Only indirect objects are remembered, by object and generation number. A direct object
        // has a single parent, so it cannot lead into a cycle.
        if (object.isIndirect() && !seen.insert(object.getObjGen()).second) {
            continue;
        }
        if (object.isArray()) {
            for (QPDFObjectHandle item : object.aitems()) {
                pending.push_back(item);
            }
            continue;
        }
        const bool is_stream = object.isStream();
        if (!is_stream && !object.isDictionary()) {
            continue;
        }
        // A stream is judged by its dictionary alone; its data is never decoded.
        QPDFObjectHandle dict = is_stream ? object.getDict() : object;
        if (const std::optional<QString> reason = obstacle_of(dict, is_stream)) {
            return reason;
        }
        for (auto& [key, value] : dict.ditems()) {
            // A page's /Parent leads back up the tree that is walked from the root anyway.
            if (key != "/Parent") {
                pending.push_back(value);
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> pdfa_obstacle(const QByteArray& pdf)
{
    QPDF document;
    document.setSuppressWarnings(true);
    try {
        document.processMemoryFile("Druckbild", pdf.constData(), static_cast<size_t>(pdf.size()));
        // A file that opened without a password is still reported when encrypted, since encryption
        // alone rules out PDF/A.
        if (document.isEncrypted()) {
            return QStringLiteral("verschlüsselt");
        }
        return first_obstacle(document);
    } catch (const QPDFExc& error) {
        // A file that cannot open without a password fails with qpdf_e_password and gets the same
        // reason as an encrypted file that did open.
        if (error.getErrorCode() == qpdf_e_password) {
            return QStringLiteral("verschlüsselt");
        }
        return QStringLiteral("nicht lesbar (%1)").arg(QString::fromStdString(error.getMessageDetail()));
    } catch (const std::exception& error) {
        return QStringLiteral("nicht lesbar (%1)").arg(QString::fromUtf8(error.what()));
    }
}

}  // namespace tabulon
