// The .VAL reader, read against a .DB header. Input: the .DB header, then the
// .VAL (see PartedInput).

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/paradox/format/RecordCodec.h"
#include "platform/paradox/format/ValidityChecks.h"
#include "platform/paradox/text/CodePage.h"
#include "tests/fuzz/FuzzAssert.h"
#include "tests/fuzz/PartedInput.h"
#include "tests/fuzz/TableHeaderInput.h"

// Puts the same .VAL bytes through two readers. ValidityChecksFile must reproduce its input
// exactly when it accepts it, and ValidityChecks::Parse must either yield one entry per header
// field or fail with a message naming the file. Both need the header's field list, so the .DB part
// has to parse first.
FUZZ_PARTED_INPUT(2)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::PartedInput input(data, size, 2);
  auto header = fuzz::ParseHeaderOnly(input.part(0));
  // Without a header there are no fields to read the .VAL against, so the input is dropped, not
  // reported.
  if (!header) return 0;

  const std::string path = "fuzz/T.VAL";
  const px::CodePage& code_page = px::CodePage::ForNumberOrFallback(header->code_page);
  std::vector<std::string> names;
  for (const auto& field : header->fields) names.push_back(code_page.ToUtf8(field.raw_name));
  // The codec carries the .DB name, so an error that names only that file would fail the check for
  // `path` below.
  const px::RecordCodec codec(header->fields, names, code_page, "fuzz/T.DB", nullptr);

  // Whatever decodes whole encodes to the bytes it came from.
  px::ValidityChecksFile file;
  // A refusal here is no failure, and Parse below still gets the same bytes.
  if (px::ValidityChecksFile::Decode(input.part(1), header->fields, &file).ok()) {
    const std::vector<uint8_t> encoded = file.Encode();
    // With both end iterators given, std::equal also compares lengths, so lost or added trailing
    // bytes count as a change.
    FUZZ_ASSERT(
        std::equal(encoded.begin(), encoded.end(), input.part(1).begin(), input.part(1).end()),
        "decoded and encoded again, the .VAL changes");
  }

  auto checks = px::ValidityChecks::Parse(input.part(1), *header, codec, code_page, path);
  if (!checks.ok()) {
    FUZZ_ASSERT(checks.status().message().find(path) != std::string::npos,
                checks.status().message());
    return 0;
  }
  FUZZ_ASSERT(checks->fields().size() == header->fields.size(), "one check per field");
  return 0;
}
