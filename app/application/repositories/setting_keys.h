/*
 * Holds the texts under which settings are stored, as compile-time constants without any
 * behaviour. The text identifies a stored value, while the constant's name matters to the code
 * alone. Changing a text leaves values saved under the old one unread, and two constants with the
 * same text would share one value.
 */
#pragma once

// The keys of "local_storage.dat" that the settings code writes, in one place.
namespace halvex::settings::keys {
// inline lets every source file that includes this header share one definition of the constant.
inline constexpr const char* cloudConnection = "CLOUD_CONNECTION";
inline constexpr const char* savedSelectedLanguage = "SAVED_SELECTED_LANGUAGE";
inline constexpr const char* debugMode = "DEBUG_MODE";
inline constexpr const char* statsForNerds = "STATS_FOR_NERDS";
inline constexpr const char* showRawData = "SHOW_RAW_DATA";
inline constexpr const char* loadExternalProfiles = "LOAD_EXTERNAL_PROFILES";
inline constexpr const char* enable9600Baud = "ENABLE_9600_BAUD";
inline constexpr const char* alwaysReadAfterWrite = "ALWAYS_READ_AFTER_WRITE";
inline constexpr const char* logToFiles = "LOG_TO_FILES";
inline constexpr const char* logToSystem = "LOG_TO_SYSTEM";
inline constexpr const char* showLogOnErrors = "SHOW_LOG_ON_ERRORS";
inline constexpr const char* demoMode = "DEMO_MODE";
inline constexpr const char* expertDemoMode = "EXPERT_DEMO_MODE";
inline constexpr const char* removeDemoModeBanner = "REMOVE_DEMO_MODE_BANNER";
inline constexpr const char* enableWorkflowsForDemoMode = "ENABLE_WORKFLOWS_FOR_DEMO_MODE";
inline constexpr const char* useProfileNameForDemoMode = "USE_PROFILE_NAME_FOR_DEMO_MODE";
inline constexpr const char* showAllKpis = "SHOW_ALL_KPIS";
// The stored text carries an "INTERFACE_" prefix that the constant's name lacks, so search for
// both when tracing this setting.
inline constexpr const char* qvBusScanMode = "INTERFACE_QV_BUS_SCAN_MODE";
inline constexpr const char* qvBusScanWaitTime = "INTERFACE_QV_BUS_SCAN_WAIT_TIME";
inline constexpr const char* autoConnectBleGatewayId = "AUTO_CONNECT_BLE_GATEWAY_ID";
inline constexpr const char* ignorePanasonicIncompatibilityDialog = "IGNORE_PANASONIC_INCOMPATIBILITY_DIALOG";
// This key and the next are not in upper case like the others; aligning them would lose the stored
// values.
inline constexpr const char* appVersion = "halvexAppVersionKey";
inline constexpr const char* licenseAcceptedVersion = "halvexLicenseAcceptedVersionKey";
inline constexpr const char* cloudStatus = "CLOUD_STATUS_KEY";
inline constexpr const char* maintenanceUrl = "MAINTENANCE_URL_KEY";
inline constexpr const char* timeToLive = "TIME_TO_LIVE";
}  // namespace halvex::settings::keys
