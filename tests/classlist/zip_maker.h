/*
 * XlsxParts and OdsParts wrap the XML fragments a test gives them in the smallest package around
 * them and return it as an ordered list of parts; MakeZip then writes such a list to disk through
 * libzip. A test can change, add or drop parts in between, which is how a damaged or encrypted
 * file is made from a good one. The fragments and sheet names are pasted into the XML as they are,
 * so a caller escapes what needs escaping and can also pass broken XML on purpose.
 */
#pragma once

// Small zip archives made in a test from parts given as strings.

#include <zip.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace classlist::testing_zip {

// An aggregate whose field order matters: the builders below fill it by position, as in {name,
// bytes, method}, and leave the later fields at their defaults.
struct Part {
    std::string name, bytes;
    std::int32_t method = ZIP_CM_DEFLATE;
    // Encrypted with the password "secret" by this method, where not none.
    std::uint16_t encryption = ZIP_EM_NONE;
};

// Writes the parts to `path` in order; false if libzip could not.
inline bool MakeZip(const std::string& path, const std::vector<Part>& parts) {
    int error = 0;
    // ZIP_TRUNCATE ignores what an earlier archive at the same path held, so a path can be used
    // again without old parts showing up in the new file.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return false;
    for (const Part& part : parts) {
        // The last argument 0 leaves the bytes with the caller: libzip neither copies nor frees
        // them and reads them only in zip_close. `parts` must therefore stay alive and unchanged
        // until this function returns.
        zip_source_t* source = zip_source_buffer(archive, part.bytes.data(), part.bytes.size(), 0);
        // Without ZIP_FL_OVERWRITE a second part of the same name is refused, which gives -1 here
        // and makes the whole call return false.
        const zip_int64_t index =
            source ? zip_file_add(archive, part.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        // The index is tested first, so the casts to an unsigned type never see -1. The encryption
        // call is made only for a part that asks for it.
        if (index < 0 ||
            zip_set_file_compression(archive, zip_uint64_t(index), part.method, 0) != 0 ||
            (part.encryption != ZIP_EM_NONE &&
             zip_file_set_encryption(archive, zip_uint64_t(index), part.encryption, "secret") !=
                 0)) {
            zip_source_free(source);
            // Nothing has reached `path` yet, so discarding the archive drops the parts added so
            // far without writing a file.
            zip_discard(archive);
            return false;
        }
    }
    // Compression, encryption and the writing itself happen in this call, so it can fail although
    // each part was added without trouble.
    return zip_close(archive) == 0;
}

// The parts of a workbook of one or more sheets, the sheets' XML given
// inside <sheetData>; shared strings and styles only where given.
inline std::vector<Part> XlsxParts(const std::vector<std::pair<std::string, std::string>>& sheets,
                                   const std::string& sharedStrings = {},
                                   const std::string& styles = {}) {
    // `rel` is used twice: as the namespace behind the r: prefix in the workbook, and as the start
    // of each relationship's Type.
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    std::string book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + main +
                       "\" xmlns:r=\"" + rel + "\"><sheets>";
    std::string rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"" + pkg + "\">";
    std::vector<Part> parts;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // One number ties a sheet together: the first sheet gets sheetId 1, rId1 and sheet1.xml. A
        // reader goes from the sheet's name through r:id to the file, so the three places must
        // agree.
        const std::string n = std::to_string(i + 1);
        book +=
            "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel +
                "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        parts.push_back({"xl/worksheets/sheet" + n + ".xml",
                         "<?xml version=\"1.0\"?><worksheet xmlns=\"" + main + "\"><sheetData>" +
                             sheets[i].second + "</sheetData></worksheet>"});
    }
    book += "</sheets></workbook>";
    if (!sharedStrings.empty()) {
        // A letter after rId keeps this id, and rIdT below, apart from the numbered ids of the
        // sheets.
        rels += "<Relationship Id=\"rIdS\" Type=\"" + rel +
                "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts.push_back(
            {"xl/sharedStrings.xml", "<sst xmlns=\"" + main + "\">" + sharedStrings + "</sst>"});
    }
    if (!styles.empty()) {
        // This target starts from the package's root, while the others are relative to xl/, so a
        // reader of these archives meets both forms.
        rels += "<Relationship Id=\"rIdT\" Type=\"" + rel + "/styles\" Target=\"/xl/styles.xml\"/>";
        parts.push_back(
            {"xl/styles.xml", "<styleSheet xmlns=\"" + main + "\">" + styles + "</styleSheet>"});
    }
    rels += "</Relationships>";
    // These parts go in front only now because `book` and `rels` are copied into them, and both
    // are complete only after the sheets and the optional parts are done.
    parts.insert(parts.begin(),
                 {{"[Content_Types].xml", "<Types/>"},
                  {"_rels/.rels", "<Relationships xmlns=\"" + pkg +
                                      "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                                      "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                      "</Relationships>"},
                  {"xl/workbook.xml", book},
                  {"xl/_rels/workbook.xml.rels", rels}});
    return parts;
}

// The namespaces of an OpenDocument part's root element.
inline constexpr char kOdsNamespaces[] =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
    "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\"";

// The parts of an OpenDocument spreadsheet, the tables' XML given inside
// <table:table>; the content's automatic styles and a styles.xml of
// common styles only where given.
inline std::vector<Part> OdsParts(const std::vector<std::pair<std::string, std::string>>& tables,
                                  const std::string& automaticStyles = {},
                                  const std::string& commonStyles = {}) {
    std::string content =
        std::string("<?xml version=\"1.0\"?><office:document-content ") + kOdsNamespaces + ">";
    if (!automaticStyles.empty())
        content += "<office:automatic-styles>" + automaticStyles + "</office:automatic-styles>";
    content += "<office:body><office:spreadsheet>";
    for (const auto& [name, rows] : tables)
        content += "<table:table table:name=\"" + name + "\">" + rows + "</table:table>";
    content += "</office:spreadsheet></office:body></office:document-content>";
    // OpenDocument wants mimetype as the first entry and uncompressed, so that the type can be
    // read at a fixed place in the file; hence the order here and ZIP_CM_STORE.
    std::vector<Part> parts = {
        {"mimetype", "application/vnd.oasis.opendocument.spreadsheet", ZIP_CM_STORE},
        {"content.xml", content}};
    if (!commonStyles.empty())
        parts.push_back({"styles.xml", std::string("<office:document-styles ") + kOdsNamespaces +
                                           "><office:styles>" + commonStyles +
                                           "</office:styles></office:document-styles>"});
    return parts;
}

}  // namespace classlist::testing_zip
