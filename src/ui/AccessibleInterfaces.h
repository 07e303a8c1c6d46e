#pragma once

// Makes Qt's accessibility use the program's own interfaces where Qt's do not serve:
// - LargeTextEdit: its text, caret and selection (LargeTextEditAccessible);
// - LongCaptionLabel: its whole caption as its name, exactly as it is, however long;
// - QComboBox: named by its caption (its buddy label or accessible name), as Qt names it on other
//   platforms; on Linux Qt names a drop-down list by the entry it shows.
// Each of these widgets calls it as it is made; only the first call does anything.
void installAccessibleInterfaces();
