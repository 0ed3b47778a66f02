// Control ids of the engine's progress dialog ("OvLzh32Dlg3").
#pragma once

#define IDC_PG_LABEL1 601
#define IDC_PG_LABEL2 602
#define IDC_PG_ARCHIVE 603
#define IDC_PG_MEMBER 604
#define IDC_PG_LABEL4 605
#define IDC_PG_BYTES 606
#define IDC_PG_BAR 608
#define IDC_PG_LABEL3 609
#define IDC_PG_TEXT 610
#define IDC_PG_COUNTER 611
#define IDC_PG_CANCEL 1
