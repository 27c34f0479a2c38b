#pragma once
// The program's settings file (QSettings "ZM"/"ZM_Tasks", on Linux
// ~/.config/ZM/ZM_Tasks.conf) and the keys kept in it.
inline constexpr const char* kSettingsOrganization = "ZM";
inline constexpr const char* kSettingsApplication = "ZM_Tasks";
inline constexpr const char* kWebAddressKey = "About/WebAddress";
inline constexpr const char* kPlacementKey = "MainWindow/Placement";
