#pragma once
// The caption a page shows beside a setting, taken from the settings table: the setup-file
// keywords that the System, Modem and Extra pages show as their captions are written once.

#include <QString>

#include "model/SettingsRegistry.h"

namespace strandix {

inline QString SettingCaption(const SettingMember& field) {
  const Setting* setting = SettingOfField(field);
  if (setting == nullptr) return {};
  return QString::fromUtf8(setting->caption.data(), static_cast<qsizetype>(setting->caption.size()));
}

}  // namespace strandix
