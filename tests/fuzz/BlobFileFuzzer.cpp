// The .MB reader. Input: the .MB, then a control part (see PartedInput): four
// bytes of encryption key, then references of 11 bytes each (block offset and
// slot, length, modification number: as a record stores them; then a field
// type). Besides those, every value that the file's own block headers
// describe is read, so that seeds from real files reach the data at once.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/format/BlobFile.h"
#include "platform/paradox/format/Cipher.h"
#include "tests/fuzz/FuzzAssert.h"
#include "tests/fuzz/PartedInput.h"
#include "tests/support/MemoryEnv.h"

FUZZ_PARTED_INPUT(2)

namespace {

const std::string kPath = "fuzz/T.MB";
constexpr size_t kMaxReferences = 2048;

struct Reference {
  px::BlobReference ref;
  px::FieldType type;
};

px::FieldType TypeFromByte(uint8_t byte) {
  static constexpr px::FieldType kTypes[] = {px::FieldType::kMemo, px::FieldType::kBlob,
                                             px::FieldType::kFormattedMemo, px::FieldType::kOle,
                                             px::FieldType::kGraphic};
  return kTypes[byte % std::size(kTypes)];
}

// What the file's block headers announce: whole-block values (type 2) and the
// used slots of shared blocks (type 3).
void AddAnnouncedReferences(std::vector<uint8_t> mb, uint32_t key, std::vector<Reference>* out) {
  if (key != 0) {
    mb.resize(mb.size() / 256 * 256);
    px::cipher::DecryptBlob(mb, key);
  }
  for (size_t block = px::BlobFile::kUnit; block + px::BlobFile::kUnit <= mb.size();
       block += px::BlobFile::kUnit) {
    const uint8_t* head = mb.data() + block;
    if (head[0] == 2) {
      out->push_back(
          {{static_cast<uint32_t>(block) | 0xFF, px::LoadLe32(head + 3), 0}, px::FieldType::kMemo});
    } else if (head[0] == 3) {
      for (uint32_t slot = 0; slot < 64; ++slot) {
        const uint8_t* entry = head + 12 + 5 * slot;
        if (entry[1] == 0) continue;
        const uint32_t length = (entry[1] - 1u) * 16 + entry[4];
        out->push_back({{static_cast<uint32_t>(block) | slot, length, 0}, px::FieldType::kBlob});
      }
    }
    if (out->size() >= kMaxReferences) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::PartedInput input(data, size, 2);
  const auto control = input.part(1);
  const uint32_t key = control.size() >= 4 ? px::LoadLe32(control.data()) : 0;

  std::vector<Reference> references;
  for (size_t at = 4; at + 11 <= control.size() && references.size() < kMaxReferences; at += 11) {
    const uint8_t* r = control.data() + at;
    references.push_back(
        {{px::LoadLe32(r), px::LoadLe32(r + 4), px::LoadLe16(r + 8)}, TypeFromByte(r[10])});
  }
  AddAnnouncedReferences(input.copy(0), key, &references);

  testsupport::MemoryEnv env;
  env.SetFile(kPath, input.copy(0));
  auto blobs = px::BlobFile::Open(env, kPath, px::OpenMode::kRead, key);
  if (!blobs.ok()) {
    FUZZ_ASSERT(blobs.status().message().find(kPath) != std::string::npos,
                blobs.status().message());
    return 0;
  }
  for (const Reference& r : references) {
    auto value = blobs.value()->ReadBlob(r.ref, r.type);
    if (!value.ok()) {
      FUZZ_ASSERT(value.status().message().find(kPath) != std::string::npos,
                  value.status().message());
      continue;
    }
    // A graphic loses its 8-byte prefix; nothing else changes the length.
    const size_t expected = r.ref.length - (r.type == px::FieldType::kGraphic ? 8 : 0);
    FUZZ_ASSERT(value->size() == expected, "length of the value read");
  }
  return 0;
}
