#pragma once

#include "workbook/zip_package.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct _xmlTextReader;

namespace tabulon {

// A forward-only pull reader over one XML part of a workbook package (libxml2's streaming
// reader), inflating the part as it goes. The part is untrusted: no network, no DTD (a part
// holding a document type or entity declaration is refused before libxml2 sees it), no entity
// expansion, and malformed XML ends in a WorkbookError naming the part. Element and attribute
// names are compared by local name, so the transitional and the strict namespaces both work.
class XmlStream
{
public:
    XmlStream(const ZipPackage& package, const std::string& part);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // Next node; false at the end of the document.
    bool next();
    // Past the current element's subtree, to its next sibling or the parent's end.
    bool skip();

    bool is_start(std::string_view local_name) const;
    bool is_end(std::string_view local_name) const;
    bool is_empty_element() const;
    int depth() const;
    std::string_view local_name() const;
    // The attribute of that local name in any namespace (r:id as "id").
    std::optional<std::string> attribute(std::string_view local_name) const;
    // At a start element: all text inside it, joined; leaves the stream on its end.
    std::string read_text();

private:
    struct Source;
    void _check(int result);

    const ZipPackage& package_;
    std::string part_;
    std::unique_ptr<Source> source_;
    _xmlTextReader* reader_ = nullptr;
};

}  // namespace tabulon
