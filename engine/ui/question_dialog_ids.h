// Control ids of the engine's question, file-name and progress dialogs.
#pragma once

#define IDC_QD_TEXT 11
#define IDC_QD_GROUP 20
#define IDC_QD_CHOICE1 21
#define IDC_QD_CHOICE2 22
#define IDC_QD_CHOICE3 23
#define IDC_QD_CHOICE4 24

#define IDC_FN_EDIT 101
#define IDC_FN_PATH 102
#define IDC_FN_LABEL 103
