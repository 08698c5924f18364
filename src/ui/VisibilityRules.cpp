/*
 * Applies rules in table order, so the later of two setting the same property wins; kind 2 reads
 * actions[1], variant 3 reads flags[2].
 */
#include "ui/VisibilityRules.h"

namespace strandix {

void ApplyRules(const VisibilityTable& table) {
  for (const VisibilityRule& rule : table.rules) {
    const bool on = rule.flags[kVariantInForce - 1] == 1;
    const RuleAction action = table.actions[rule.kind - 1];
    for (QWidget* control : rule.controls) {
      if (action != RuleAction::EnableDisable) control->setVisible(on);
      if (action != RuleAction::ShowHide) control->setEnabled(on);
    }
  }
}

}  // namespace strandix
