# The layers of the application library, bottom up: the rank of each folder of app/.
# A folder may include its own headers and those of folders of a lower rank; two different folders
# of rank 1, or of rank 3, never include each other (rank 3 folders meet through application's
# interfaces). The start-up spine (app/application/startup, app/main.cpp) wires every layer and is
# the only code that may include anything; nothing else includes it.
# Used by app/CMakeLists.txt (one library target per layer) and cmake/check_layers.cmake.
set(HALVEX_LAYER_RANK_shared 0)
set(HALVEX_LAYER_RANK_halvex_logging 0)
set(HALVEX_LAYER_RANK_l10n 0)
set(HALVEX_LAYER_RANK_domain 1)
set(HALVEX_LAYER_RANK_hostlink 1)
set(HALVEX_LAYER_RANK_usb_plugin 1)
set(HALVEX_LAYER_RANK_nfc_plugin 1)
set(HALVEX_LAYER_RANK_ble_plugin 1)
set(HALVEX_LAYER_RANK_halvex_ui_library 1)
set(HALVEX_LAYER_RANK_application 2)
set(HALVEX_LAYER_RANK_infrastructure 3)
set(HALVEX_LAYER_RANK_device_communication 3)
set(HALVEX_LAYER_RANK_cloud_communication 3)
set(HALVEX_LAYER_RANK_ui 4)
set(HALVEX_LAYER_FOLDERS shared halvex_logging l10n domain hostlink usb_plugin nfc_plugin ble_plugin
    halvex_ui_library application infrastructure device_communication cloud_communication ui)
# Ranks whose folders are kept apart from each other.
set(HALVEX_LAYER_SEPARATE_RANKS 1 3)
# Only these folders may use Qt Widgets.
set(HALVEX_LAYER_WIDGET_FOLDERS ui halvex_ui_library)
