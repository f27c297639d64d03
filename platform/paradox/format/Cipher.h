#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The scrambling of password-protected Paradox tables. It is not security: the
// key sits in the table header, so anyone can read an encrypted table. We keep
// it so that tables stay readable and writable by the label application, which
// still asks for the password (see docs/encryption.md).
namespace px::cipher {

// The 32-bit value that a table's header stores for its master password
// (where it sits differs by file and level: TableHeader, the .PX header).
// `password` is the bytes in the table's code page, compared exactly; only
// its first 256 bytes count. Returns 0 for an empty password and never 0
// otherwise, since 0 in the header means "not encrypted".
uint32_t PasswordKey(std::string_view password);

// In-place on one data block of a .db (or .px/.Xnn) file; block_number as the
// file counts blocks (first block after the header = 1). Only whole 256-byte
// chunks are processed; a trailing partial chunk is left as it is (block sizes
// are multiples of 1 KiB, so this happens only with damaged headers).
void DecryptBlock(std::span<uint8_t> block, uint32_t key, uint32_t block_number);
void EncryptBlock(std::span<uint8_t> block, uint32_t key, uint32_t block_number);

// In-place on .mb (BLOB) file bytes, header block included. Every 256-byte
// chunk is scrambled alike wherever it lies, so any run of whole chunks that
// starts at a file offset divisible by 256 can be processed on its own.
void DecryptBlob(std::span<uint8_t> mb_block, uint32_t key);
void EncryptBlob(std::span<uint8_t> mb_block, uint32_t key);

}  // namespace px::cipher
