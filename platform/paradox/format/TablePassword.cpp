/*
 * Derives a key from the password and compares it with the header's, so no data block is needed to
 * tell a wrong password.
 */
#include "platform/paradox/format/TablePassword.h"

#include "platform/paradox/format/Cipher.h"
#include "platform/paradox/text/CodePage.h"

namespace px {

Status CheckTablePassword(const TableHeader& header, const std::string& path,
                          const std::string& password) {
  if (!header.encrypted()) return Status::Ok();
  if (password.empty()) {
    return Status(StatusCode::kPasswordRequired,
                  "Für die Tabelle '" + path + "' ist ein Kennwort erforderlich.");
  }
  // The key is taken over bytes in the table's code page; a password that fails to convert counts
  // as wrong.
  auto stored = CodePage::ForNumberOrFallback(header.code_page).FromUtf8(password);
  if (!stored || cipher::PasswordKey(*stored) != header.encryption_key) {
    return Status(StatusCode::kPasswordRequired,
                  "Das Kennwort für die Tabelle '" + path + "' ist falsch.");
  }
  return Status::Ok();
}

}  // namespace px
