// The certain fixes as a program applies them: which edits go together,
// the bytes they give, and the unified diff between the two.
#ifndef ZP5_CHECK_FIX_APPLY_H
#define ZP5_CHECK_FIX_APPLY_H

#include <string>
#include <string_view>
#include <vector>

#include "check/findings.h"

namespace zp5::check {

/// The edits of the findings that are applied together, in the file's order.
struct FixPlan {
  std::vector<Edit> edits;
  std::vector<const Finding*> applied;  ///< the findings whose fixes are in `edits`
  std::vector<const Finding*> skipped;  ///< whose edits overlap those of one applied before
};

/// Takes each finding's edits whole or not at all, in the order of their
/// first offsets: a finding whose edits overlap an applied one's is skipped,
/// unless its edits are those very ones (two findings with the same fix).
FixPlan PlanFixes(const std::vector<const Finding*>& findings);

/// `bytes` with `edits` (in order, never overlapping) applied:
/// ApplyEdits("maxZP5 = 1\n", {{0, 10, "maxZP5=1"}}) -> "maxZP5=1\n".
std::string ApplyEdits(std::string_view bytes, const std::vector<Edit>& edits);

/// The unified diff from `before` to `before` with `edits` applied, with
/// three lines of context, for "patch -p1" and "git apply": "--- a/PATH",
/// "+++ b/PATH" (quoted as git quotes them: DiffHeaderName), hunks, and
/// "\ No newline at end of file" where a side's last line has no line
/// break. Empty when nothing changes.
std::string UnifiedDiff(std::string_view path, std::string_view before,
                        const std::vector<Edit>& edits);

}  // namespace zp5::check

#endif  // ZP5_CHECK_FIX_APPLY_H
