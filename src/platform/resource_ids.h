/* The ids of the stub's resources and of its dialogs' controls, one list for the resource script (sfx.rc), the
   dialog code (src/ui), the core that sets the install dialog's labels, and the host tools that read those labels.
   Plain defines, since the resource compiler reads this file too. */
#pragma once

#define IDI_ICON1 1

/* The install dialog's own controls. The core writes the two labels through SetControlText: the file being
   extracted and its progress. */
#define IDC_DIRECTORY_FIELD 100
#define IDC_FILE_LABEL 101
#define IDC_PROGRESS_LABEL 102
#define IDC_TITLE_LABEL 103
#define IDC_REFERENCE_BUTTON 104

/* The chooser's controls carry the ids that the open-file dialog looks for (dlgs.h names in brackets);
   chooser.cpp checks them against the platform's header. */
#define IDC_CHOOSER_PATH 1088        /* stc1: the current directory */
#define IDC_CHOOSER_FOLDERS 1121     /* lst2 */
#define IDC_CHOOSER_DRIVE_LABEL 1091 /* stc4 */
#define IDC_CHOOSER_DRIVES 1137      /* cmb2 */
#define IDC_CHOOSER_HELP 1038        /* pshHelp */
#define IDC_CHOOSER_NAME_LABEL 1090  /* stc3 */
#define IDC_CHOOSER_NAME 1152        /* edt1 */
#define IDC_CHOOSER_FILES 1120       /* lst1 */
#define IDC_CHOOSER_TYPE_LABEL 1089  /* stc2 */
#define IDC_CHOOSER_TYPES 1136       /* cmb1 */
#define IDC_CHOOSER_CHECK 1040       /* chx1 */
