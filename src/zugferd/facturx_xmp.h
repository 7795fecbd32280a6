/*
 * Holds one fixed XMP packet for the finished invoice PDF and a function that derives per-level
 * variants from it. FACTURX_XMP declares PDF/A-3b, names factur-x.xml as the attached INVOICE at
 * Factur-X version 1.0 and level EN 16931, and carries the PDF/A extension schema that defines the
 * four fx properties, so a PDF/A validator accepts them. facturx_xmp copies the constant and swaps
 * only the conformance-level element, leaving every other byte the same. The fx namespace URI must
 * stay identical in the property description and in the extension schema's namespaceURI, or the
 * schema no longer declares those properties.
 */
#pragma once

#include <string>
#include <string_view>

namespace tabulon {

// The XMP packet of every finished invoice PDF: PDF/A-3b identification, the Factur-X
// properties and the extension schema that declares them. It carries no date, title or
// producer, so it is the same for every invoice of one conformance level and never contradicts the
// document. The level is "EN 16931" here; `facturx_xmp` writes another.
// The packet begins with the UTF-8 byte-order mark inside the xpacket instruction.
inline constexpr char FACTURX_XMP[] =
    "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
    "  <rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
    "    <rdf:Description rdf:about=''\n"
    "        xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/'>\n"
    "      <pdfaid:part>3</pdfaid:part>\n"
    "      <pdfaid:conformance>B</pdfaid:conformance>\n"
    "    </rdf:Description>\n"
    "    <rdf:Description rdf:about=''\n"
    "        xmlns:fx='urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#'>\n"
    "      <fx:DocumentType>INVOICE</fx:DocumentType>\n"
    "      <fx:DocumentFileName>factur-x.xml</fx:DocumentFileName>\n"
    "      <fx:Version>1.0</fx:Version>\n"
    "      <fx:ConformanceLevel>EN 16931</fx:ConformanceLevel>\n"
    "    </rdf:Description>\n"
    "    <rdf:Description rdf:about=''\n"
    "        xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/'\n"
    "        xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#'\n"
    "        xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#'>\n"
    "      <pdfaExtension:schemas>\n"
    "        <rdf:Bag>\n"
    "          <rdf:li rdf:parseType='Resource'>\n"
    "            <pdfaSchema:schema>Factur-X PDFA Extension Schema</pdfaSchema:schema>\n"
    "            <pdfaSchema:namespaceURI>urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#</pdfaSchema:namespaceURI>\n"
    "            <pdfaSchema:prefix>fx</pdfaSchema:prefix>\n"
    "            <pdfaSchema:property>\n"
    "              <rdf:Seq>\n"
    "                <rdf:li rdf:parseType='Resource'>\n"
    "                  <pdfaProperty:name>DocumentFileName</pdfaProperty:name>\n"
    "                  <pdfaProperty:valueType>Text</pdfaProperty:valueType>\n"
    "                  <pdfaProperty:category>external</pdfaProperty:category>\n"
    "                  <pdfaProperty:description>Name der eingebetteten XML-Rechnungsdatei</pdfaProperty:description>\n"
    "                </rdf:li>\n"
    "                <rdf:li rdf:parseType='Resource'>\n"
    "                  <pdfaProperty:name>DocumentType</pdfaProperty:name>\n"
    "                  <pdfaProperty:valueType>Text</pdfaProperty:valueType>\n"
    "                  <pdfaProperty:category>external</pdfaProperty:category>\n"
    "                  <pdfaProperty:description>Dokumenttyp, stets INVOICE</pdfaProperty:description>\n"
    "                </rdf:li>\n"
    "                <rdf:li rdf:parseType='Resource'>\n"
    "                  <pdfaProperty:name>Version</pdfaProperty:name>\n"
    "                  <pdfaProperty:valueType>Text</pdfaProperty:valueType>\n"
    "                  <pdfaProperty:category>external</pdfaProperty:category>\n"
    "                  <pdfaProperty:description>Factur-X Versionsnummer</pdfaProperty:description>\n"
    "                </rdf:li>\n"
    "                <rdf:li rdf:parseType='Resource'>\n"
    "                  <pdfaProperty:name>ConformanceLevel</pdfaProperty:name>\n"
    "                  <pdfaProperty:valueType>Text</pdfaProperty:valueType>\n"
    "                  <pdfaProperty:category>external</pdfaProperty:category>\n"
    "                  <pdfaProperty:description>Konformitätsstufe des eingebetteten Factur-X XML</pdfaProperty:description>\n"
    "                </rdf:li>\n"
    "              </rdf:Seq>\n"
    "            </pdfaSchema:property>\n"
    "          </rdf:li>\n"
    "        </rdf:Bag>\n"
    "      </pdfaExtension:schemas>\n"
    "    </rdf:Description>\n"
    "  </rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end='w'?>";

}  // namespace tabulon

namespace tabulon {

// The packet with `conformance_level` ("EN 16931", "XRECHNUNG") as the Factur-X conformance level.
inline std::string facturx_xmp(std::string_view conformance_level)
{
    // Works on a copy, so the shared constant is never changed and each call starts from the EN
    // 16931 text.
    std::string packet(FACTURX_XMP);
    // This must match FACTURX_XMP's level element byte for byte. If it did not, find would return
    // npos and replace would throw std::out_of_range, because npos is past the end of the string.
    static constexpr std::string_view standard_level = "<fx:ConformanceLevel>EN 16931</fx:ConformanceLevel>";
    // The constant holds this element exactly once, since the extension schema names the property
    // only as plain text "ConformanceLevel". For example, "XRECHNUNG" gives
    // <fx:ConformanceLevel>XRECHNUNG</fx:ConformanceLevel>, and the string grows by 9 − 8 = 1
    // character.
    packet.replace(packet.find(standard_level), standard_level.size(),
                   "<fx:ConformanceLevel>" + std::string(conformance_level) + "</fx:ConformanceLevel>");
    // The packet keeps its leading byte-order mark and xpacket wrapper unchanged.
    return packet;
}

}  // namespace tabulon
