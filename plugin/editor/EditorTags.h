#pragma once

// Tags of the editor's controls and the identifiers the custom controls carry. Tags 1 to 40 are
// the tool switches and preset menus: tag t stands for entry t - 1 of the identifier table.

#include "platform/vstgui/vstgui.h"

constexpr VSTGUI::int32 kFirstSwitchTag = 1; // to 20
constexpr VSTGUI::int32 kFirstMenuTag = 21;  // to 40
constexpr VSTGUI::int32 kLastToolTag = 40;
constexpr VSTGUI::int32 kMinUpTag = 41;
constexpr VSTGUI::int32 kMinDownTag = 42;
constexpr VSTGUI::int32 kMaxUpTag = 43;
constexpr VSTGUI::int32 kMaxDownTag = 44;
constexpr VSTGUI::int32 kMinFieldTag = 45;
constexpr VSTGUI::int32 kMaxFieldTag = 46;
constexpr VSTGUI::int32 kRangeSwitchTag = 47;
constexpr VSTGUI::int32 kLogoTag = 48;

// Editor-only identifiers: the host is asked about them and declines.
constexpr const char kLogoId[] = "Logo";
constexpr const char kMinUpId[] = "minkp";
constexpr const char kMinDownId[] = "minkm";
constexpr const char kMaxUpId[] = "maxkp";
constexpr const char kMaxDownId[] = "maxkm";
