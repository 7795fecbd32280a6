#pragma once

#include "workbook/zip_package.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace tabulon {

// A one-pass, event-driven reader over one XML part of a workbook package, for the large parts
// (worksheets, shared strings) where XmlStream's per-node cost dominates. The part is inflated
// in pieces as libxml2's SAX2 parser asks for them; the guards are XmlStream's: no network, a
// part with a document type or entity declaration is refused before libxml2 sees it, malformed
// XML ends in a WorkbookError naming the part. Names are local names, so the transitional and
// the strict namespaces both work.
class XmlSaxReader
{
public:
    // The attributes of one start element; valid during that start_element call only.
    class Attributes
    {
    public:
        Attributes(const unsigned char** data, int count) : data_(data), count_(count) {}
        // The attribute of that local name in any namespace (r:id as "id").
        std::optional<std::string_view> find(std::string_view local_name) const;

    private:
        const unsigned char** data_;
        int count_;
        mutable std::deque<std::string> decoded_;
    };

    class Handler
    {
    public:
        virtual ~Handler() = default;
        virtual void start_element(std::string_view local_name, const Attributes& attributes) = 0;
        virtual void end_element(std::string_view local_name) = 0;
        // Character data, also CDATA sections and whitespace; one text may come in several pieces.
        virtual void text(std::string_view piece) = 0;
    };

    // Reads the whole part into the handler. An exception thrown by the handler ends the
    // reading and is passed on.
    static void read(const ZipPackage& package, const std::string& part, Handler& handler);
};

}  // namespace tabulon
