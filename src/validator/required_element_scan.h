#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabulon {

// Finds, in one streaming pass over an XML document, the first element in document order that
// each of a few descendant paths selects, and whether it has a text of its own (the text
// before its first child node other than text). No tree is built, so the cost and the memory
// do not grow with the number of invoice lines beyond the reading itself.
//
// A path is a chain of steps joined by "//", each step "prefix:local" with a declared prefix,
// as in "//cac:TaxTotal//cbc:TaxAmount": the element matches the last step and has ancestors
// matching the steps before it, in that order. Entity references are not expanded and count
// as undeclared; no network access.
class RequiredElementScan
{
public:
    using Namespaces = std::vector<std::pair<std::string, std::string>>;  // prefix, URI

    RequiredElementScan(const std::vector<const char*>& paths, const Namespaces& namespaces);

    // Reads `xml`. Returns the parser's message when it is not well-formed namespace XML.
    std::optional<QString> scan(const QByteArray& xml);

    // Whether the first element that path `index` selects has a non-empty text of its own.
    bool has_own_text(std::size_t index) const { return paths_[index].has_own_text; }

private:
    struct Step {
        std::string uri;
        std::string local;
    };
    struct Path {
        std::vector<Step> steps;
        bool found = false;
        bool has_own_text = false;
    };
    struct Open {
        std::string_view uri;
        std::string_view local;
    };

    bool selects(const Path& path, const Open& element) const;
    void start_element(std::string_view uri, std::string_view local);
    void end_element();
    void text(int length);
    void other_child();

    friend struct RequiredElementScanCallbacks;

    std::vector<Path> paths_;
    std::vector<Open> open_;           // the elements from the root down to the current one
    std::vector<std::size_t> collecting_;  // paths whose element is the current one, still in its own text
    bool saw_root_ = false;
};

}  // namespace tabulon
