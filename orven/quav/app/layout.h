// The window's geometry in nominal pixels, each number named once, and the
// layout rules computed from the logical window size.
#ifndef ORVEN_QUAV_APP_LAYOUT_H
#define ORVEN_QUAV_APP_LAYOUT_H

#include "tovui/tovui.h"

namespace quav::layout {

// Window and layout rules.
constexpr int kWindowWidth = 880, kWindowHeight = 620;  // at text scale 1, device px
constexpr int kWideMinWidth = 700, kWideMinHeight = 400;  // logical size of the wide layout
constexpr int kSmallToolbarBelow = 420;                   // logical height
constexpr int kShortLcdUpTo = 479;                        // logical height

// Toolbar.
constexpr int kToolbarHeight = 40, kToolbarHeightSmall = 34;
constexpr int kToolbarInset = 5;           // buttons from the bar's top and from each other
constexpr int kToolbarRightInset = 8;
constexpr int kRunButtonWidth = 62, kRunButtonWidthSmall = 52;
constexpr int kDispButtonWidth = 68, kDispButtonWidthSmall = 58;
constexpr int kAngleButtonWidth = 52, kAngleButtonWidthSmall = 46;
constexpr int kClipButtonWidth = 58;
constexpr int kClipButtonsFromWidth = 460;  // device px
constexpr int kLongTitleFromWidth = 560;    // device px
constexpr int kTitleInset = 8;
constexpr int kTitleMinWidth = 30;

// Body.
constexpr int kMargin = 10;
constexpr int kBodyTop = 8;        // below the toolbar
constexpr int kBodyMinHeight = 120;
constexpr int kLeftColumnPercent = 54;
constexpr int kLeftColumnMin = 390;
constexpr int kPaneMinWidth = 300;
constexpr int kTabRow = 30;        // touch row
constexpr int kTabGap = 4;
constexpr int kBelowTabs = 8;

// LCD.
constexpr int kLcdTall = 142, kLcdShort = 112, kLcdMin = 94;
constexpr int kLcdTallMinRect = 360;
constexpr int kLcdPercent = 34;
constexpr int kLcdRadius = 8;
constexpr int kLcdInset = 10;      // M
constexpr int kLcdLabelColumn = 22;  // N
constexpr int kLcdTopInset = 4;
constexpr int kLcdFooter = 18;
constexpr int kLcdFooterBottom = 3;
constexpr int kLcdHalfGap = 10;    // between T and Z of the short variant

// Keypad.
constexpr int kKeypadTop = 8;      // below the LCD
constexpr int kKeypadMinHeight = 120;
constexpr int kKeyMinHeight = 18;
constexpr int kKeyGap = 5, kKeyGapTight = 4;
constexpr int kKeyGapTightBelowWidth = 360, kKeyGapTightBelowHeight = 250;
constexpr int kRoomyKeyWidth = 56, kRoomyKeyHeight = 34;
constexpr int kKeyRadius = 6;
constexpr int kShiftLabelHeight = 13;

// Buttons and lists.
constexpr int kButtonRadius = 5;
constexpr int kButtonTextInset = 4;
constexpr int kBandGap = 6;        // between the bands of a pane
constexpr int kListMinHeight = 40;
constexpr int kListRadius = 6;
constexpr int kListInset = 5, kListTopInset = 4;
constexpr int kScrollbarRoom = 9;
constexpr int kScrollbarWidth = 5;
constexpr int kDragThreshold = 10;
constexpr int kRowPitch = 28, kFileRowPitch = 44;

// Program pane.
constexpr int kPaneHeader = 26;
constexpr int kPaneHeaderInfo = 106;
constexpr int kPrgmButtonRow = 28;
constexpr int kPrgmOneRowFromWidth = 380;
constexpr int kLiteralRow = 30;
constexpr int kAddNumWidth = 78;
constexpr int kStepIndexColumn = 46;

// Registers and statistics.
constexpr int kStatCard = 92;
constexpr int kStatLine = 18;  // each further line of a wrapped statistics line adds one
constexpr int kStatButtonRow = 24;
constexpr int kRegButtonRow = 28;
constexpr int kRegNameColumn = 46;

// Files.
constexpr int kFileButtonRow = 28;
constexpr int kFileBadgeColumn = 68;

// Function browser.
constexpr int kSearchRow = 30;
constexpr int kChipRow = 26;
constexpr int kFuncActionRow = 30;
constexpr int kFuncLabelColumn = 68;

// Dialogs.
constexpr int kDialogInset = 14;
constexpr int kDialogRadius = 10;
constexpr int kDialogMargin = 8, kPromptMargin = 10;
constexpr int kPromptRegWidth = 420, kPromptRegHeight = 286;
constexpr int kPromptWidth = 340, kPromptHeight = 196;
constexpr int kDispDialogWidth = 360;
constexpr int kSaveDialogWidth = 360;
constexpr int kConfirmWidth = 340;
constexpr int kBrowserMaxWidth = 640, kBrowserNarrowBelow = 360;
constexpr int kPromptValueMinHeight = 38, kPromptValueMinWidth = 62;

// The logical size of a device size.
int logical(tovui_window* win, int device_px);
inline bool is_wide(int logical_w, int logical_h) { return logical_w >= kWideMinWidth && logical_h >= kWideMinHeight; }
inline bool small_toolbar(int logical_h) { return logical_h < kSmallToolbarBelow; }
// The short LCD (T and Z side by side) in a low window or a low rectangle.
bool short_lcd(tovui_window* win, int rect_h);

}  // namespace quav::layout

#endif
