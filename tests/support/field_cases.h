#pragma once

#include "invoice_fixtures.h"
#include "xml_query.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>

namespace tabulon::test {

// One change to the complete invoice and the text the generated XML must then hold at `path`.
struct FieldCase {
    const char* name;
    std::function<void(Invoice&)> change;
    const char* path;
    QString expected;  // "<0 nodes>" when the element must be absent
};

// Generates the XML for each case's changed invoice and checks the text at its path.
inline void expect_field_cases(std::span<const FieldCase> cases,
                               const std::function<QByteArray(const Invoice&)>& generate)
{
    for (const FieldCase& c : cases) {
        Invoice invoice = complete_invoice();
        c.change(invoice);
        const XmlQuery xml(generate(invoice));
        EXPECT_EQ(xml.text(c.path), c.expected) << c.name;
    }
}

}  // namespace tabulon::test
