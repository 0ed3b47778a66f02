// Control ids of the engine's settings dialog (OvLzhConfigDialog); shared by
// the dialog template and its procedure.
#pragma once

#define IDD_OVLZH_CONFIG 3100
#define IDC_CFG_OVERWRITE 3101
#define IDC_CFG_ATTRIBUTES 3102
#define IDC_CFG_MAKEDIR 3103
#define IDC_CFG_DISKSPACE 3104
#define IDC_CFG_BADPATH 3105
#define IDC_CFG_DIR_CURRENT 3106
#define IDC_CFG_DIR_DEFAULT 3107
#define IDC_CFG_DEFAULTDIR 3108
#define IDC_CFG_BROWSE 3109
#define IDC_CFG_UNICODE 3110
