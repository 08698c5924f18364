#pragma once
// The per-page tables that show, hide, enable or disable rows of a page. A rule names its
// controls, an action kind (1, 2 or 3) and one flag per device variant; the variant in force is
// always column 3. What each kind does is fixed per page.

#include <QWidget>

#include <array>
#include <vector>

namespace strandix {

enum class RuleAction {
  ShowHide,           // 1 shows, 0 hides
  EnableDisable,      // 1 enables, 0 disables
  ShowEnable,         // 1 shows and enables, 0 hides and disables
};

inline constexpr int kVariantColumns = 6;
inline constexpr int kVariantInForce = 3;  // counted from 1

struct VisibilityRule {
  std::vector<QWidget*> controls;
  int kind = 1;                                  // 1, 2 or 3
  std::array<int, kVariantColumns> flags{};      // columns 1..6
};

struct VisibilityTable {
  std::array<RuleAction, 3> actions{RuleAction::ShowHide, RuleAction::ShowHide,
                                    RuleAction::ShowHide};  // for kinds 1, 2, 3
  std::vector<VisibilityRule> rules;
};

// Performs every rule of the table with the flag of the variant in force.
void ApplyRules(const VisibilityTable& table);

}  // namespace strandix
