/*
 * Checks the finishing steps of ZUGFeRDGenerator that turn a page PDF into the delivered file.
 * _embed_cii attaches the CII XML, and the file it gives back is checked for the fixed XMP packet,
 * one output intent, a trailer ID and a binary header comment. _add_output_intent adds the sRGB
 * output intent from the first readable ICC profile, and _pdfa_clean_images turns image
 * interpolation off. Each test builds its input from the generator's own layout, a qpdf-built
 * document or a fixture PDF, runs one step and reads the result back through ReadBack to inspect
 * catalog, trailer and streams. LogCapture collects the log lines a step writes, so tests can
 * demand exact messages or none.
 */
#include "cii_xml/cii_generator.h"
#include "zugferd/facturx_xmp.h"
#include "zugferd/zugferd_generator.h"

#include "invoice_fixtures.h"
#include "log_capture.h"
#include "pdf_fixtures.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstring>

namespace tabulon {
namespace {

using test::ImageSpec;
using test::LogCapture;
using test::ReadBack;

// Builds the page PDF of the generator's own layout, with no attachment yet; tests pass another
// fixture when they need a different invoice.
QByteArray own_layout(const Invoice& invoice = test::complete_invoice())
{
    return ZUGFeRDGenerator()._build_pdf(invoice);
}

QByteArray xmp_bytes()
{
    // The expected XMP is the FACTURX_XMP constant itself, so every comparison with it demands a
    // byte-for-byte copy, whatever invoice was embedded.
    return QByteArray(FACTURX_XMP);
}

// The attachments of the catalog's embedded-files name tree as (name, file specification).
std::vector<std::pair<std::string, QPDFObjectHandle>> attachments(ReadBack& back)
{
    std::vector<std::pair<std::string, QPDFObjectHandle>> result;
    QPDFObjectHandle names = back.root().getKey("/Names").getKey("/EmbeddedFiles").getKey("/Names");
    // The /Names array alternates name and file specification, so the loop steps by two; the index
    // + 1 bound drops a trailing name without its partner, e.g. three items yield one pair.
    for (int index = 0; index + 1 < names.getArrayNItems(); index += 2) {
        result.emplace_back(names.getArrayItem(index).getUTF8Value(), names.getArrayItem(index + 1));
    }
    return result;
}

TEST(PdfaFinishing, AttachesTheCiiOnceWithSizeChecksumAndAssociation)
{
    const Invoice invoice = test::complete_invoice();
    const QByteArray cii = generate_cii(invoice);
    // The input is the own page for the same invoice, so the attachment checked below must be
    // exactly the CII this invoice produces.
    const QByteArray finished = ZUGFeRDGenerator::_embed_cii(own_layout(invoice), cii);
    ReadBack back(finished);

    const auto files = attachments(back);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].first, "factur-x.xml");
    QPDFObjectHandle filespec = files[0].second;
    // The file specification must be an indirect object because /AF further down has to point at
    // this very object, compared by object number.
    EXPECT_TRUE(filespec.isIndirect());
    EXPECT_TRUE(filespec.getKey("/Type").isNameAndEquals("/Filespec"));
    EXPECT_EQ(filespec.getKey("/F").getUTF8Value(), "factur-x.xml");
    EXPECT_EQ(filespec.getKey("/UF").getUTF8Value(), "factur-x.xml");
    EXPECT_EQ(filespec.getKey("/Desc").getUTF8Value(), "ZUGFeRD 2.x / Factur-X XML");
    EXPECT_TRUE(filespec.getKey("/AFRelationship").isNameAndEquals("/Data"));
    EXPECT_TRUE(filespec.getKey("/Subtype").isNameAndEquals("/application/xml"));

    QPDFObjectHandle stream = filespec.getKey("/EF").getKey("/F");
    // /EF /F and /EF /UF refer to one stream object, so the XML is stored once rather than twice.
    EXPECT_EQ(stream.getObjGen(), filespec.getKey("/EF").getKey("/UF").getObjGen());
    EXPECT_EQ(ReadBack::data(stream), cii);
    QPDFObjectHandle dict = stream.getDict();
    EXPECT_TRUE(dict.getKey("/Type").isNameAndEquals("/EmbeddedFile"));
    EXPECT_TRUE(dict.getKey("/Subtype").isNameAndEquals("/application/xml"));
    QPDFObjectHandle params = dict.getKey("/Params");
    // /Size holds the length of the CII as generated, not that of the stored stream.
    EXPECT_EQ(params.getKey("/Size").getIntValue(), cii.size());
    const QByteArray md5 = QCryptographicHash::hash(cii, QCryptographicHash::Md5);
    // /CheckSum is the raw 16-byte MD5 digest as a PDF string, not its hex text, hence the
    // comparison with the 16 bytes of the hash.
    EXPECT_EQ(params.getKey("/CheckSum").getStringValue(), std::string(md5.constData(), 16));
    // No modification or creation date in /Params, so the attachment carries no time of its own.
    EXPECT_FALSE(params.hasKey("/ModDate"));
    EXPECT_FALSE(params.hasKey("/CreationDate"));
    // The MIME name is written with the slash escaped.
    EXPECT_TRUE(finished.toLower().contains("/application#2fxml"));

    QPDFObjectHandle af = back.root().getKey("/AF");
    ASSERT_EQ(af.getArrayNItems(), 1);
    // The catalog's /AF lists exactly this one file specification, identified by object and
    // generation number.
    EXPECT_EQ(af.getArrayItem(0).getObjGen(), filespec.getObjGen());
}

TEST(PdfaFinishing, WritesTheFixedXmpUncompressedWithIdAndOutputIntent)
{
    // Two different invoices are finished so the XMP check below shows that the packet does not
    // vary with the invoice data.
    const QByteArray first = ZUGFeRDGenerator::_embed_cii(own_layout(), generate_cii(test::complete_invoice()));
    const QByteArray second =
        ZUGFeRDGenerator::_embed_cii(own_layout(test::sparse_invoice()), generate_cii(test::sparse_invoice()));

    for (const QByteArray& finished : {first, second}) {
        ReadBack back(finished);
        QPDFObjectHandle metadata = back.root().getKey("/Metadata");
        ASSERT_TRUE(metadata.isStream());
        EXPECT_TRUE(metadata.getDict().getKey("/Type").isNameAndEquals("/Metadata"));
        EXPECT_TRUE(metadata.getDict().getKey("/Subtype").isNameAndEquals("/XML"));
        // No /Filter on the metadata stream means it is stored uncompressed, which the raw-bytes
        // search a few lines down depends on.
        EXPECT_FALSE(metadata.getDict().hasKey("/Filter"));
        EXPECT_EQ(ReadBack::data(metadata), xmp_bytes());
        // Readable as plain text in the file itself.
        EXPECT_TRUE(finished.contains(xmp_bytes()));

        // The trailer /ID must be an array of two items; only the first is checked to be a string.
        QPDFObjectHandle id = back.pdf().getTrailer().getKey("/ID");
        ASSERT_TRUE(id.isArray());
        EXPECT_EQ(id.getArrayNItems(), 2);
        EXPECT_TRUE(id.getArrayItem(0).isString());
        EXPECT_FALSE(back.pdf().getTrailer().hasKey("/Encrypt"));
        // The own layout carries no document information dictionary that could contradict the XMP.
        EXPECT_FALSE(back.pdf().getTrailer().hasKey("/Info"));
        // A binary comment right after the header line.
        const qsizetype line_end = finished.indexOf('\n');
        // indexOf gives -1 when there is no newline and 0 for an empty header line; either stops
        // the test before at() reads the bytes after it.
        ASSERT_GT(line_end, 0);
        EXPECT_EQ(finished.at(line_end + 1), '%');
        // Offsets 2 to 5 are the four bytes after the percent sign; each must have its high bit
        // set, i.e. be 128 or above.
        for (int offset = 2; offset <= 5; ++offset) {
            EXPECT_GE(static_cast<unsigned char>(finished.at(line_end + offset)), 128u);
        }

        QPDFObjectHandle intents = back.root().getKey("/OutputIntents");
        ASSERT_EQ(intents.getArrayNItems(), 1);
        // Exactly one intent remains, and its subtype is /GTS_PDFA1.
        EXPECT_TRUE(intents.getArrayItem(0).getKey("/S").isNameAndEquals("/GTS_PDFA1"));
    }
}

TEST(PdfaFinishing, XmpPacketIsWellFormedAndLaidOutAsFixed)
{
    const QByteArray packet = xmp_bytes();
    // The packet must open with the xpacket processing instruction and x:xmpmeta on the next line,
    // and close with the end instruction right after </x:xmpmeta>, with no trailing newline.
    EXPECT_TRUE(packet.startsWith("<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n<x:xmpmeta "));
    EXPECT_TRUE(packet.endsWith("</x:xmpmeta>\n<?xpacket end='w'?>"));
    // No carriage returns and no double quotes anywhere: lines end in a bare LF and attribute
    // values use single quotes.
    EXPECT_FALSE(packet.contains('\r'));
    EXPECT_FALSE(packet.contains('"'));

    QXmlStreamReader reader(packet);
    QStringList properties;
    QStringList description_namespaces;
    // One pass collects two lists: for each rdf:Description the namespace URIs it declares, joined
    // by spaces, and for each pdfaid or fx element and each element with local name name, its
    // qualified name and text.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.qualifiedName() == u"rdf:Description") {
            QStringList uris;
            for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations()) {
                uris.append(declaration.namespaceUri().toString());
            }
            description_namespaces.append(uris.join(u' '));
        } else if (reader.isStartElement()
                   && (reader.prefix() == u"pdfaid" || reader.prefix() == u"fx" || reader.name() == u"name")) {
            // readElementText consumes the element up to its end tag, and the list keeps document
            // order.
            properties.append(reader.qualifiedName().toString() + u'=' + reader.readElementText());
        }
    }
    // A parse error stops the test here, since both lists would then be incomplete.
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // Three descriptions in this order: the PDF/A identification, the Factur-X properties, and the
    // extension schema, which declares three namespaces on one element.
    EXPECT_EQ(description_namespaces,
              (QStringList{u"http://www.aiim.org/pdfa/ns/id/"_qs, u"urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#"_qs,
                           u"http://www.aiim.org/pdfa/ns/extension/ http://www.aiim.org/pdfa/ns/schema# "
                           u"http://www.aiim.org/pdfa/ns/property#"_qs}));
    // Order matters: pdfaid part and conformance, the four fx values, then the property names of
    // the extension schema in their own order.
    EXPECT_EQ(properties, (QStringList{u"pdfaid:part=3"_qs, u"pdfaid:conformance=B"_qs, u"fx:DocumentType=INVOICE"_qs,
                                       u"fx:DocumentFileName=factur-x.xml"_qs, u"fx:Version=1.0"_qs,
                                       u"fx:ConformanceLevel=EN 16931"_qs, u"pdfaProperty:name=DocumentFileName"_qs,
                                       u"pdfaProperty:name=DocumentType"_qs, u"pdfaProperty:name=Version"_qs,
                                       u"pdfaProperty:name=ConformanceLevel"_qs}));

    // Two spaces per nesting level; namespace declarations of a description on lines of their own.
    const QList<QByteArray> lines = packet.split('\n');
    // depth counts the elements open at the start of the current line.
    int depth = 0;
    // mid drops the first line, the xpacket header, and the last, the xpacket end, so the check
    // starts at the x:xmpmeta line with depth 0 and ends at </x:xmpmeta>.
    for (const QByteArray& line : lines.mid(1, lines.size() - 2)) {
        const QByteArray body = line.trimmed();
        if (body.startsWith("xmlns:")) {
            // A namespace declaration line is indented by exactly eight spaces whatever the depth,
            // and it does not change the depth.
            EXPECT_TRUE(line.startsWith("        xmlns:") && !line.startsWith("         ")) << line.constData();
            continue;
        }
        // A closing tag lowers the depth before its indent is checked, so it lines up with its
        // opening tag.
        if (body.startsWith("</")) {
            --depth;
        }
        // The leading whitespace, the length difference between line and trimmed body, must be two
        // spaces per open element; a line at depth 3 is indented by 6.
        EXPECT_EQ(line.size() - body.size(), 2 * depth) << line.constData();
        // Only a line that starts an element without closing it on the same line or self-closing
        // opens a level; e.g. <fx:Version>1.0</fx:Version> leaves depth unchanged.
        const bool opens = !body.startsWith("</") && !body.contains("</") && !body.endsWith("/>");
        if (opens) {
            ++depth;
        }
    }
    // Every element opened within the checked lines is closed again.
    EXPECT_EQ(depth, 0);
}

// Earlier metadata of the page source gives way: its XMP, output intents and attachments, and its
// document information (Excel's print carries title, producer and dates there, which the fixed
// XMP packet would contradict).
TEST(PdfaFinishing, ReplacesOnlyTheEmbeddedFilesTreeAndEarlierMetadata)
{
    QPDF source;
    const QByteArray layout = own_layout();
    // The own layout is parsed into a qpdf document so that stale entries can be added to it
    // before it is written out again.
    source.processMemoryFile("layout", layout.constData(), static_cast<size_t>(layout.size()));
    QPDFObjectHandle old_file = QPDFObjectHandle::newStream(&source, std::string("alt"));
    // The /Names dictionary gets a /Dests tree beside /EmbeddedFiles; the test later demands that
    // /Dests survives and only the embedded files are replaced.
    QPDFObjectHandle names = QPDFObjectHandle::parse("<< /Dests << /Names [ (kapitel) [ 0 /XYZ 0 0 0 ] ] >> >>");
    names.replaceKey("/EmbeddedFiles", QPDFObjectHandle::parse("<< /Names [ (alt.txt) << /Type /Filespec /F (alt.txt) >> ] >>"));
    source.getRoot().replaceKey("/Names", source.makeIndirectObject(names));
    // Stale /AF, /Metadata and two /OutputIntents entries, each of which the finishing must
    // replace with its own single entry.
    source.getRoot().replaceKey("/AF", QPDFObjectHandle::parse("[ << /Type /Filespec /F (alt.txt) >> ]"));
    source.getRoot().replaceKey("/Metadata", QPDFObjectHandle::newStream(&source, std::string("<alt/>")));
    source.getRoot().replaceKey("/OutputIntents", QPDFObjectHandle::parse("[ << /S /GTS_PDFX >> << /S /GTS_PDFA1 >> ]"));
    // An indirect /Info dictionary in the trailer, which has to disappear as a whole, as checked
    // below.
    source.getTrailer().replaceKey("/Info", source.makeIndirectObject(QPDFObjectHandle::parse(
                                                "<< /Title (Rechnung) /Producer (Microsoft Excel) /CreationDate (D:20250101120000+01'00') >>")));
    // LibreOffice's checksum of its own file and an identifier, both new with every print.
    source.getTrailer().replaceKey("/DocChecksum", QPDFObjectHandle::newName("/98B529CCD0A218C2C78E245E93AE9628"));
    source.getTrailer().replaceKey("/ID", QPDFObjectHandle::parse("[<17ba0725a1f9eef5><abc1580cb12e785c>]"));
    // Writing through QPDFWriter into memory gives real PDF bytes in which all these entries are
    // present when _embed_cii parses them.
    QPDFWriter writer(source);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    // The writer's buffer is copied into a QByteArray; the shared pointer keeps the buffer alive
    // while the copy is made.
    const QByteArray prepared(reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize()));

    // A minimal XML body is enough, since only the structure around the attachment is checked.
    ReadBack back(ZUGFeRDGenerator::_embed_cii(prepared, "<x/>"));
    EXPECT_TRUE(back.root().getKey("/Names").getKey("/Dests").isDictionary());
    const auto files = attachments(back);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].first, "factur-x.xml");
    // Only the new file specification is left in /AF; the old alt.txt entry is gone.
    EXPECT_EQ(back.root().getKey("/AF").getArrayNItems(), 1);
    EXPECT_EQ(back.root().getKey("/AF").getArrayItem(0).getKey("/F").getUTF8Value(), "factur-x.xml");
    EXPECT_EQ(ReadBack::data(back.root().getKey("/Metadata")), xmp_bytes());
    EXPECT_EQ(back.root().getKey("/OutputIntents").getArrayNItems(), 1);
    EXPECT_FALSE(back.pdf().getTrailer().hasKey("/Info"));
    EXPECT_FALSE(back.pdf().getTrailer().hasKey("/DocChecksum"));
    // Checked on the raw bytes as well, so the name appears nowhere in the file, not only not as a
    // trailer key.
    EXPECT_FALSE(QByteArray(ZUGFeRDGenerator::_embed_cii(prepared, "<x/>")).contains("DocChecksum"));
    // The identifier comes from the content alone: another print identifier gives the same file.
    const QByteArray other_print =
        QByteArray(prepared).replace("17ba0725a1f9eef5", "c614e988ffc12b44").replace("abc1580cb12e785c", "4f37a37c3e88d8f8");
    // Guards that both replacements hit; otherwise the equality below would compare a file with
    // itself.
    ASSERT_NE(other_print, prepared);
    EXPECT_EQ(ZUGFeRDGenerator::_embed_cii(other_print, "<x/>"), ZUGFeRDGenerator::_embed_cii(prepared, "<x/>"));
}

TEST(PdfaFinishing, EmbeddingRefusesBytesThatAreNoPdf)
{
    // Bytes that qpdf cannot parse make _embed_cii throw rather than return anything.
    EXPECT_ANY_THROW(ZUGFeRDGenerator::_embed_cii("kein PDF", "<x/>"));
}

TEST(PdfaFinishing, OutputIntentTakesTheFirstExistingProfile)
{
    // Two readable profiles with different content let the test see which file was taken.
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("eins.icc"));
    const QString second = dir.filePath(QStringLiteral("zwei.icc"));
    for (const QString& path : {first, second}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(path == first ? "PROFIL-EINS" : "PROFIL-ZWEI");
    }
    // This path is never created, so it lies in the same folder but does not exist.
    const QString missing = dir.filePath(QStringLiteral("fehlt.icc"));
    const QByteArray layout = own_layout();

    struct Case {
        const char* name;
        QStringList paths;
        bool with_profile;
    };
    // Candidates are tried in order and a missing path is skipped, so the first case must embed
    // eins.icc, not zwei.icc.
    const Case cases[] = {
        {"first existing wins", {missing, first, second}, true},
        {"no profile anywhere", {missing}, false},
        {"no candidates", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ReadBack back(ZUGFeRDGenerator::_add_output_intent(layout, c.paths));
        QPDFObjectHandle intents = back.root().getKey("/OutputIntents");
        // The intent is written in every case, also when no profile is found; only
        // /DestOutputProfile depends on the search.
        ASSERT_EQ(intents.getArrayNItems(), 1);
        QPDFObjectHandle intent = intents.getArrayItem(0);
        EXPECT_TRUE(intent.isIndirect());
        EXPECT_TRUE(intent.getKey("/Type").isNameAndEquals("/OutputIntent"));
        EXPECT_TRUE(intent.getKey("/S").isNameAndEquals("/GTS_PDFA1"));
        EXPECT_EQ(intent.getKey("/OutputConditionIdentifier").getUTF8Value(), "sRGB IEC61966-2.1");
        EXPECT_EQ(intent.getKey("/Info").getUTF8Value(), "sRGB IEC61966-2.1");
        EXPECT_EQ(intent.getKey("/RegistryName").getUTF8Value(), "http://www.color.org");
        EXPECT_EQ(intent.hasKey("/DestOutputProfile"), c.with_profile);
        if (c.with_profile) {
            QPDFObjectHandle profile = intent.getKey("/DestOutputProfile");
            EXPECT_EQ(ReadBack::data(profile), QByteArray("PROFIL-EINS"));
            // /N 3 declares three colour components, as an RGB profile has.
            EXPECT_EQ(profile.getDict().getKey("/N").getIntValue(), 3);
            // A used profile is logged once at DEBUG level with its path; a fruitless search logs
            // nothing.
            EXPECT_EQ(log.lines(), QStringList{u"DEBUG: ICC-Profil verwendet: "_qs + first});
        } else {
            EXPECT_TRUE(log.lines().isEmpty());
        }
    }
}

TEST(PdfaFinishing, OutputIntentFailureReturnsTheInputUnchanged)
{
    QTemporaryDir dir;  // a folder where the profile file should be: exists, cannot be read
    const QByteArray layout = own_layout();
    const QByteArray cases[] = {layout, QByteArray("kein PDF")};
    for (const QByteArray& input : cases) {
        LogCapture log;
        // Both an unreadable profile path and input that is no PDF give back the input bytes as
        // they were, with a single warning, so a failed output intent does not end the run.
        EXPECT_EQ(ZUGFeRDGenerator::_add_output_intent(input, {dir.path()}), input);
        ASSERT_EQ(log.lines().size(), 1);
        // Only the prefix is compared; the failure's detail follows it.
        EXPECT_TRUE(log.lines()[0].startsWith(u"WARNING: OutputIntent fehlgeschlagen (nicht kritisch): "_qs));
    }
}

TEST(PdfaFinishing, DefaultProfileOfThisSystemIsEmbedded)
{
    const QString debian_profile = QStringLiteral("/usr/share/color/icc/sRGB.icc");
    // The test depends on the system: it runs only where this profile file exists.
    if (!QFileInfo::exists(debian_profile)) {
        GTEST_SKIP() << "icc-profiles-free is not installed";
    }
    // Called without candidates, the default list is searched; here the embedded profile must be
    // exactly this file's bytes.
    ReadBack back(ZUGFeRDGenerator::_add_output_intent(own_layout()));
    QFile profile(debian_profile);
    ASSERT_TRUE(profile.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReadBack::data(back.root().getKey("/OutputIntents").getArrayItem(0).getKey("/DestOutputProfile")),
              profile.readAll());
}

TEST(PdfaFinishing, CleanImagesSwitchesInterpolationOff)
{
    struct Case {
        const char* name;
        std::vector<ImageSpec> images;
        int cleared;
    };
    // Each ImageSpec sets an image's /Interpolate flag (interpolate) and its soft mask's
    // (mask_interpolate); cleared counts each flag that was true, e.g. the two-image case clears
    // the first image and the second image's mask, 2 in all.
    const Case cases[] = {
        {"no flag at all", {{std::nullopt, false, std::nullopt}}, 0},
        {"flags already false", {{false, true, false}}, 0},
        {"image interpolated", {{true, false, std::nullopt}}, 1},
        {"only the soft mask interpolated", {{std::nullopt, true, true}}, 1},
        {"image and mask interpolated", {{true, true, true}}, 2},
        {"two images", {{true, false, std::nullopt}, {false, true, true}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray input = test::image_pdf(c.images);
        LogCapture log;
        const QByteArray output = ZUGFeRDGenerator::_pdfa_clean_images(input);
        if (c.cleared == 0) {
            // With nothing to clear, the input comes back byte for byte and nothing is logged.
            EXPECT_EQ(output, input);
            EXPECT_TRUE(log.lines().isEmpty());
            continue;
        }
        // One INFO line reports the number of flags cleared across images and masks.
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral("INFO: PDF/A: Interpolate bei %1 Bild(ern) deaktiviert.").arg(c.cleared)});
        ReadBack back(output);
        QPDFObjectHandle xobjects = back.pages().at(0).getKey("/Resources").getKey("/XObject");
        for (size_t index = 0; index < c.images.size(); ++index) {
            // The fixture names the images /Im0, /Im1 and so on in the order given.
            QPDFObjectHandle image = xobjects.getKey("/Im" + std::to_string(index)).getDict();
            // The key stays as it was: an absent flag is not added, and a present one is set to
            // false.
            EXPECT_EQ(image.hasKey("/Interpolate"), c.images[index].interpolate.has_value());
            if (image.hasKey("/Interpolate")) {
                EXPECT_FALSE(image.getKey("/Interpolate").getBoolValue());
            }
            // The optional is tested for presence, not truth, so a mask flag given as false is
            // checked as well.
            if (c.images[index].mask_interpolate) {
                EXPECT_FALSE(image.getKey("/SMask").getDict().getKey("/Interpolate").getBoolValue());
            }
        }
    }
}

TEST(PdfaFinishing, CleanImagesRefusesBytesThatAreNoPdf)
{
    // Unlike _add_output_intent, which hands its input back, cleaning throws on markup that is no
    // PDF and on empty input.
    EXPECT_ANY_THROW(ZUGFeRDGenerator::_pdfa_clean_images("<html>kein PDF</html>"));
    EXPECT_ANY_THROW(ZUGFeRDGenerator::_pdfa_clean_images(QByteArray()));
}

}  // namespace
}  // namespace tabulon
