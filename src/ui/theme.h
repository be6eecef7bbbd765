#pragma once

// The one place that holds the window's look: every colour, font, size, gap and weight the
// interface uses by name. Sections never repeat these values; they name them.

namespace orvanta::theme {

// Window and header.
inline constexpr const char* WINDOW_TITLE = "Orvanta";
inline constexpr const char* WINDOW_SUBTITLE = "AI Image Pack Generator";
inline constexpr int MIN_WIDTH = 1100;
inline constexpr int MIN_HEIGHT = 650;
inline constexpr int HEADER_HEIGHT = 112;
inline constexpr int HEADER_LOGO_SIZE = 80;
inline constexpr int LOGO_SIZE = 156;

// Surfaces and borders.
inline constexpr const char* BG_DARK = "#0C0C0C";
inline constexpr const char* BG_SURFACE = "#161616";
inline constexpr const char* BG_ELEVATED = "#222222";
inline constexpr const char* BG_INPUT = "#1A1A1A";
inline constexpr const char* HOVER_ELEVATED = "#303030";
inline constexpr const char* BORDER = "#383838";
inline constexpr const char* BORDER_SUBTLE = "#242424";
inline constexpr const char* BORDER_FOCUS = "#34D399";

// Accent.
inline constexpr const char* ACCENT = "#2EE06A";
inline constexpr const char* ACCENT_HOVER = "#22C55E";
inline constexpr const char* ACCENT_PRESSED = "#16A34A";
inline constexpr const char* ACCENT_DISABLED = "#1A3324";
inline constexpr const char* ACCENT_GLOW = "#14532D";

// Text.
inline constexpr const char* TEXT_PRIMARY = "#FAFAFA";
inline constexpr const char* TEXT_SECONDARY = "#B0B0B0";
inline constexpr const char* TEXT_MUTED = "#707070";
inline constexpr const char* TEXT_PLACEHOLDER = "#636363";
inline constexpr const char* TEXT_ACCENT = "#4ADE80";
inline constexpr const char* TEXT_ON_ACCENT = "#FFFFFF";
inline constexpr const char* TEXT_DISABLED = "#5C8A6E";
inline constexpr const char* STATUS_TEXT = "#808080";

// Status dot and progress bar.
inline constexpr const char* STATUS_DOT_READY = "#707070";
inline constexpr const char* STATUS_DOT_ACTIVE = "#4ADE80";
inline constexpr const char* STATUS_DOT_WAITING = "#FBBF24";
inline constexpr const char* STATUS_DOT_INFO = "#60A5FA";
inline constexpr const char* PROGRESS_TRACK_COLOR = "#2A2A2A";
inline constexpr const char* PROGRESS_FILL_COLOR = "#32D96A";

// Fonts. Sizes are pixel sizes, so the proportions between them hold on every screen.
struct FontSpec {
    const char* family;
    int pixel_size;
    bool bold;
};

inline constexpr const char* FONT_FAMILY = "Segoe UI";

inline constexpr FontSpec FONT_TITLE{FONT_FAMILY, 40, true};
inline constexpr FontSpec FONT_SUBTITLE{FONT_FAMILY, 16, false};
inline constexpr FontSpec FONT_SECTION{FONT_FAMILY, 15, true};
inline constexpr FontSpec FONT_BODY{FONT_FAMILY, 14, false};
inline constexpr FontSpec FONT_PROMPT{FONT_FAMILY, 15, false};
inline constexpr FontSpec FONT_CAPTION{FONT_FAMILY, 12, false};
inline constexpr FontSpec FONT_COUNTER{FONT_FAMILY, 13, false};
inline constexpr FontSpec FONT_BUTTON_LARGE{FONT_FAMILY, 20, true};
inline constexpr FontSpec FONT_STATUS{FONT_FAMILY, 13, false};

// Corner radii.
inline constexpr int CORNER_RADIUS = 14;
inline constexpr int CORNER_RADIUS_LARGE = 18;
inline constexpr int CORNER_RADIUS_BUTTON = 12;
inline constexpr int CORNER_RADIUS_XL = 20;

// Paddings and gaps.
inline constexpr int PADDING_X = 22;
inline constexpr int PADDING_Y = 18;
inline constexpr int PANEL_PADDING = 18;
inline constexpr int HEADER_BOTTOM_GAP = 10;
inline constexpr int COLUMN_GAP = 8;
inline constexpr int SECTION_LABEL_GAP = 8;
inline constexpr int SETTINGS_ROW_GAP = 10;
inline constexpr int PAIR_COLUMN_GAP = 12;
inline constexpr int ACTION_FOOTER_GAP = 4;
inline constexpr int ACTION_FOOTER_BOTTOM_PAD = 16;
inline constexpr int PROMPT_HEADER_TITLE_GAP = 12;
inline constexpr int PROMPT_HEADER_EDITOR_GAP = 10;
inline constexpr int FOLDER_BUTTON_GAP = 12;
inline constexpr int CREATE_PROGRESS_GAP = 6;

// A window too short for the whole form at the gaps above (maximized on a 1366 x 768 laptop
// screen, under a title bar and a task bar) tightens them: no room under the header's logo, less
// padding above and below, closer rows. Taller windows keep the gaps above exactly.
inline constexpr int COMPACT_HEADER_HEIGHT = HEADER_LOGO_SIZE;
inline constexpr int COMPACT_PADDING_Y = 12;
inline constexpr int COMPACT_SETTINGS_ROW_GAP = 6;
inline constexpr int COMPACT_SECTION_LABEL_GAP = 5;

// Heights.
inline constexpr int PROMPT_TOOLBAR_HEIGHT = 32;
inline constexpr int CONTROL_HEIGHT = 40;
inline constexpr int PROJECT_NAME_HEIGHT = 34;
inline constexpr int VARIATIONS_BUTTON_HEIGHT = 34;
inline constexpr int CREATE_BUTTON_HEIGHT = 72;
inline constexpr int PROGRESS_BAR_HEIGHT = 22;
inline constexpr int STATUS_LINE_HEIGHT = 22;

// The gallery of the current pack: square tiles around the thumbnails.
inline constexpr int GALLERY_TILE_PADDING = 4;
inline constexpr int GALLERY_TILE_GAP = 8;
inline constexpr int GALLERY_TILE_RADIUS = 10;
inline constexpr int GALLERY_FRAME_PADDING = 6;
inline constexpr const char* GALLERY_FAILED_FILL = "#2A1616";
inline constexpr const char* GALLERY_FAILED_BORDER = "#7F1D1D";
inline constexpr const char* GALLERY_FAILED_MARK = "#F87171";

// Column weights of the window body.
inline constexpr int PROMPT_COLUMN_WEIGHT = 28;
inline constexpr int SETTINGS_COLUMN_WEIGHT = 72;

}  // namespace orvanta::theme
