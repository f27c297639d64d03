/*
 * Exempts two kinds by name; a newly added kind counts as damage.
 */
#include "platform/paradox/format/Finding.h"

namespace px {

bool IsDamage(FindingKind kind) {
  return kind != FindingKind::kValidityStale && kind != FindingKind::kIndexUnexpected;
}

}  // namespace px
