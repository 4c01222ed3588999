// Workbooks and KMZ files in (the first byte chooses the part the rest of
// the input is): an archive as it stands, an Excel sheet, an Excel
// workbook's shared texts, or an OpenDocument content, each packed with
// fixed other parts. The readers never read or write out of bounds, and
// whatever they accept is marks the description can hold.
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "import/workbook_import.h"
#include "import/xml_import.h"
#include "io/diagnostics.h"
#include "zip_of.h"

namespace {

const std::string kSheet =
    "<worksheet><sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>X</t></is></c><c "
    "t=\"inlineStr\"><is><t>Y</t></is></c><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c "
    "t=\"s\"><v>2</v></c></row><row r=\"2\"><c><v>1</v></c><c s=\"1\"><v>2</v></c><c "
    "t=\"s\"><v>3</v>"
    "</c><c t=\"s\"><v>3</v></c><c t=\"s\"><v>3</v></c></row></sheetData></worksheet>";
const std::string kShared =
    "<sst><si><t>Name</t></si><si><t>Tel</t></si><si><t>Info</t></si><si><t>Pier</t></si></sst>";

std::string xlsx(const std::string& sheet, const std::string& shared) {
  return zip_of(
      {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" id=\"r\"/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels",
        "<Relationships><Relationship Id=\"r\" Target=\"s.xml\"/></Relationships>"},
       {"xl/styles.xml",
        "<styleSheet><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"22\"/>"
        "</cellXfs></styleSheet>"},
       {"xl/sharedStrings.xml", shared},
       {"xl/s.xml", sheet}},
      false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  Diagnostics messages;
  const Placement placement =
      Place_Affine_Placement(Place_Plane::degrees, {1000, 0, 0, 0, -1000, 0});
  std::string archive;
  switch (data[0] % 5) {
    case 0:
      archive = rest;
      break;
    case 1:
      archive = xlsx(rest, kShared);
      break;
    case 2:
      archive = xlsx(kSheet, rest);
      break;
    default:
      archive = zip_of({{"content.xml", rest}}, false);
      break;
  }
  Import_Builder into("m", messages, &placement, std::nullopt, archive.size());
  if (data[0] % 5 == 4) {
    Import_Kmz(archive, into);
  } else if (data[0] % 5 == 3) {
    Import_Ods(archive, into, "", {});
  } else {
    Import_Xlsx(archive, into, (data[0] & 8) != 0 ? "S" : "", {});
  }
  const Imported imported = into.finish();
  if (messages.fails(false)) return 0;
  const std::size_t count = imported.marks.count();
  if (count == 0 || count > MAX_GEOMARK) finding("a count out of range");
  if (imported.sources.size() != count) finding("marks without their source");
  return 0;
}
