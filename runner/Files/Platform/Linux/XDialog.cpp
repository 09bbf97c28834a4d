// XDialog: the runner's own dialog kit: labels, push buttons and one-line text fields drawn with plain
// Xlib calls into the dialog window. Every width computation uses 9-pixel character cells.
#include "Files/Platform/Linux/XDialog.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>

#include "Files/Base/Common.h"
#include "Linux/VorrimakM.h"

namespace {

// One character cell in pixels, the width of a "9x15" glyph. Field capacity, caret position and
// label line breaking all count in this unit, so a font with another advance would need every one
// of them changed together.
constexpr int CELL = 9;
constexpr unsigned long BACKGROUND = 0xE0E0E0;
constexpr unsigned long FACE = 0xC0C0C0;
constexpr unsigned long FACE_PRESSED = 0xDD4814;
constexpr unsigned long BORDER = 0x000000;
constexpr unsigned long BORDER_HIGHLIGHT = 0x000040;
constexpr unsigned long FIELD_BORDER_FOCUS = 0x000080;
constexpr unsigned long WHITE = 0xFFFFFF;
constexpr unsigned long BLACK = 0x000000;
// Counted in calls of XDialog_Tick, not in milliseconds: the caret changes state on every 15th
// tick while the dialog has the focus.
constexpr int BLINK_TICKS = 15;

XFontStruct* FontOf(const XDialog* d) { return static_cast<XFontStruct*>(d->font); }
// The fallback numbers here and in Descent add up to 15, the line height of "9x15", so layout
// still gives usable sizes for a record that has no font loaded.
int Ascent(const XDialog* d) { return d->font != nullptr ? FontOf(d)->ascent : 12; }
int Descent(const XDialog* d) { return d->font != nullptr ? FontOf(d)->descent : 3; }

// With a font loaded the server's real glyph widths are used; without one the cell width stands
// in, so "OK" measures 18 pixels.
int TextWidth(const XDialog* d, const char* text, int length)
{
    if (d->font == nullptr) return length * CELL;
    return XTextWidth(FontOf(d), text, length);
}

// Four pixels of padding are taken off at each side before counting whole cells: a field 440 wide
// shows (440 - 8) / 9 = 48 characters.
int FieldVisible(const XDialogControl* c) { return (c->width - 8) / CELL; }

// Equal minimum and maximum sizes ask the window manager not to let the user resize the dialog.
// Controls are placed once for a given size and are not laid out again.
void SetFixedSize(XDialog* d, int width, int height)
{
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr) return;
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(d->display, d->window, hints);
    XFree(hints);
}

// Hands out the next slot of the fixed array, zeroed, so flags left by the previous dialog do not
// leak in. It returns null once all 10 are taken, and the Add functions then drop the control.
// Slots do not move, which keeps focusedField valid until the next reset.
XDialogControl* NextControl(XDialog* d)
{
    if (d->controlCount >= XDIALOG_MAX_CONTROLS) return nullptr;
    XDialogControl* c = &d->controls[d->controlCount++];
    std::memset(c, 0, sizeof *c);
    return c;
}

void PaintButton(XDialog* d, XDialogControl* c)
{
    XSetForeground(d->display, d->gc, c->pressed ? FACE_PRESSED : FACE);
    XFillRectangle(d->display, d->window, d->gc, c->x, c->y, unsigned(c->width), unsigned(c->height));
    unsigned long border = c->highlighted ? BORDER_HIGHLIGHT : BORDER;
    // The border colour stays set as the foreground, so the caption below is drawn in it as well.
    XSetForeground(d->display, d->gc, border);
    XDrawRectangle(d->display, d->window, d->gc, c->x, c->y, unsigned(c->width), unsigned(c->height));
    if (c->text == nullptr) return;
    int length = int(std::strlen(c->text));
    int textWidth = TextWidth(d, c->text, length);
    // XDrawString takes the baseline, not the top, so the ascent is added to the height before
    // halving. A two-character caption 18 pixels wide in a 100 pixel button starts (100 - 18) / 2
    // = 41 pixels from its left edge.
    XDrawString(d->display, d->window, d->gc, c->x + (c->width - textWidth) / 2, c->y + (c->height + Ascent(d)) / 2,
                c->text, length);
}

void PaintField(XDialog* d, XDialogControl* c)
{
    XSetForeground(d->display, d->gc, WHITE);
    XFillRectangle(d->display, d->window, d->gc, c->x, c->y, unsigned(c->width), unsigned(c->height));
    XSetForeground(d->display, d->gc, c->highlighted ? FIELD_BORDER_FOCUS : BORDER);
    XDrawRectangle(d->display, d->window, d->gc, c->x, c->y, unsigned(c->width), unsigned(c->height));
    XSetForeground(d->display, d->gc, BLACK);
    if (c->text == nullptr) return;
    int length = int(std::strlen(c->text));
    // The scroll offset is clamped to the text length, so text that became shorter gives a count
    // of zero rather than a pointer beyond the terminator.
    int from = c->scroll < length ? c->scroll : length;
    int count = length - from;
    int visible = FieldVisible(c);
    if (count > visible) count = visible;
    if (count <= 0) return;
    int baseline = c->y + (c->height + Ascent(d)) / 2;
    if (c->password) {
        // Only as many stars as there are visible characters are drawn. The count is capped to the
        // local buffer, which needs no terminator because XDrawString is given the length.
        char stars[512];
        if (count > 511) count = 511;
        std::memset(stars, '*', size_t(count));
        XDrawString(d->display, d->window, d->gc, c->x + 4, baseline, stars, count);
    } else {
        XDrawString(d->display, d->window, d->gc, c->x + 4, baseline, c->text + from, count);
    }
}

// State carried through the untyped user pointer of XDialog_BreakLines; y is the baseline of the
// next line and moves down with each call.
struct SLabelPaint {
    XDialog* dialog;
    const XDialogControl* label;
    int y;
};

void PaintLabelLine(void* user, const char* start, int length)
{
    SLabelPaint* p = static_cast<SLabelPaint*>(user);
    XDialog* d = p->dialog;
    int x = p->label->x;
    // Each line is centred by its own length: 30 characters in a 480 pixel dialog start at (480 -
    // 270) * 0.5 = 105.
    if (p->label->centred) x = int((d->width - length * CELL) * 0.5);
    if (length > 0) XDrawString(d->display, d->window, d->gc, x, p->y, start, length);
    // The baseline advances for an empty line too, so a line break at the start of a text still
    // takes up one line of height.
    p->y += Ascent(d) + Descent(d);
}

void PaintLabel(XDialog* d, XDialogControl* c)
{
    if (c->text == nullptr) return;
    XSetForeground(d->display, d->gc, BLACK);
    int length = int(std::strlen(c->text));
    int x = c->x;
    // The right margin is 20 pixels, so a label at x = 20 in a 480 pixel dialog gets (480 - 20 -
    // 20) / 9 = 48 characters per line.
    int perLine = (d->width - x - 20) / CELL;
    if (c->centred) {
        // A centred label ignores its stored x and is placed from the dialog width and its
        // measured text width, but no closer than 20 pixels to the left edge.
        x = int(d->width * 0.5 - c->width / 2);
        if (x < 20) x = 20;
        perLine = (d->width - 40) / CELL;
    }
    if (perLine < 1) perLine = 1;
    if (length <= perLine) {
        XDrawString(d->display, d->window, d->gc, x, c->y, c->text, length);
        return;
    }
    SLabelPaint paint = {d, c, c->y};
    XDialog_BreakLines(c->text, perLine, PaintLabelLine, &paint);
}

// With all set, the window is cleared first and each control is painted, which is what an expose
// needs. Otherwise only controls marked dirty are painted over their old image. Either way the
// dirty mark is cleared once the control is painted.
void Redraw(XDialog* d, bool all)
{
    if (d->display == nullptr) return;
    if (all) XClearWindow(d->display, d->window);
    for (int i = 0; i < d->controlCount; ++i) {
        XDialogControl* c = &d->controls[i];
        if (!all && !c->dirty) continue;
        switch (c->kind) {
        case XDIALOG_BUTTON: PaintButton(d, c); break;
        case XDIALOG_FIELD: PaintField(d, c); break;
        default: PaintLabel(d, c); break;
        }
        c->dirty = false;
    }
}

// Draws or erases the caret of the focused field; erasing means drawing the same line in the
// field's white. The position depends on caretPos and scroll, so a caret must be erased before
// focusedField moves to another field.
void DrawCaret(XDialog* d, bool visible)
{
    XDialogControl* f = d->focusedField;
    if (f == nullptr) return;
    d->caretVisible = visible;
    if (d->display == nullptr) return;
    XSetForeground(d->display, d->gc, visible ? BLACK : WHITE);
    // The caret stands in front of the character at caretPos: with caretPos 60 and scroll 12 it
    // lies 48 cells, or 432 pixels, right of the 4 pixel padding.
    int x = f->x + 4 + (d->caretPos - f->scroll) * CELL;
    XDrawLine(d->display, d->window, d->gc, x, f->y + 2, x, f->y + 27);
}

// Changes the border of the focused field along with the dialog's focus, then runs a tick at once
// so that the new border shows, and a lost focus hides the caret, without waiting for the next
// frame.
void SetFocus(XDialog* d, bool focus)
{
    d->hasFocus = focus;
    if (d->focusedField != nullptr) {
        d->focusedField->highlighted = focus;
        d->focusedField->dirty = true;
    }
    XDialog_Tick(d);
}

// Sets the title, maps the window on top and, for a modal dialog, runs the platform's event loop
// before returning. Controls and callback must be in place before this call, because a button may
// be handled inside that loop.
void Show(XDialog* d, const char* title, bool modal)
{
    if (d->display == nullptr) return;
    d->shown = true;
    char* name = const_cast<char*>(title != nullptr ? title : "");
    XTextProperty property;
    // Xlib returns zero when it could not build the property; the window then keeps its former
    // title and there is no value to free.
    if (XStringListToTextProperty(&name, 1, &property) != 0) {
        XSetWMName(d->display, d->window, &property);
        XFree(property.value);
    }
    XMapRaised(d->display, d->window);
    XFlush(d->display);
    if (modal) Platform_ModalEventLoop();
}

bool Inside(const XDialogControl* c, int x, int y)
{
    // Both far edges count as inside, matching XDrawRectangle, whose outline covers the pixels at
    // x + width and y + height.
    return x >= c->x && x <= c->x + c->width && y >= c->y && y <= c->y + c->height;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Start-up and building
// ---------------------------------------------------------------------------------------------------

void XDialog_Init(XDialog* dialog, Display* display, Window window, int width, int height)
{
    if (dialog == nullptr) return;
    // Clearing the record first means that a null display leaves a valid, disabled dialog, on
    // which later show, hide, tick and event calls return early.
    std::memset(dialog, 0, sizeof *dialog);
    dialog->display = display;
    dialog->window = window;
    dialog->width = width;
    dialog->height = height;
    if (display == nullptr) return;
    SetFixedSize(dialog, width, height);
    XFontStruct* font = XLoadQueryFont(display, "9x15");
    if (font == nullptr) font = XLoadQueryFont(display, "fixed");
    dialog->font = font;
    if (font == nullptr) {
        g_Console.Output("Failed to load debug font: dialogs disabled\n");
        // Clearing the display is what disables the kit. Without a font no graphics context is
        // created either, so the drawing code must not be reached.
        dialog->display = nullptr;
        return;
    }
    XSetWindowBackground(display, window, BACKGROUND);
    dialog->gc = XCreateGC(display, window, 0, nullptr);
    XSetFont(display, dialog->gc, font->fid);
    XSetForeground(display, dialog->gc, BlackPixel(display, DefaultScreen(display)));
    XSetFillStyle(display, dialog->gc, FillSolid);
    XClearWindow(display, window);
}

void XDialog_Shutdown(XDialog* dialog)
{
    // A second call does nothing, because the first one clears the display. That also turns later
    // ticks, events and hides into no-ops.
    if (dialog == nullptr || dialog->display == nullptr) return;
    if (dialog->gc != nullptr) XFreeGC(dialog->display, dialog->gc);
    if (dialog->font != nullptr) XFreeFont(dialog->display, FontOf(dialog));
    dialog->gc = nullptr;
    dialog->font = nullptr;
    dialog->display = nullptr;
    dialog->shown = false;
}

// Starts a new dialog in the same record: the control count and focus go back to nothing, while
// the font, graphics context and window are kept. Each Show function calls this before adding
// controls, since their positions are worked out from the new width and height.
void XDialog_Reset(XDialog* dialog, int width, int height)
{
    dialog->controlCount = 0;
    dialog->caretPos = 0;
    dialog->focusedField = nullptr;
    if (width == dialog->width && height == dialog->height) return;
    dialog->width = width;
    dialog->height = height;
    if (dialog->display == nullptr) return;
    // The size limits change before the resize, because the new size lies outside the old fixed
    // minimum and maximum.
    SetFixedSize(dialog, width, height);
    XResizeWindow(dialog->display, dialog->window, unsigned(width), unsigned(height));
}

// Takes the centre of a button of fixed size 100 x 40, so a centre of (240, 210) gives a box from
// (190, 190) to (290, 230). The text pointer is kept, not copied, and must stay valid while the
// dialog is in use.
void XDialog_AddButton(XDialog* dialog, int centreX, int centreY, const char* text, int value)
{
    XDialogControl* c = NextControl(dialog);
    if (c == nullptr) return;
    c->x = centreX - 50;
    c->y = centreY - 20;
    c->width = 100;
    c->height = 40;
    c->kind = XDIALOG_BUTTON;
    c->text = const_cast<char*>(text);
    c->value = value;
}

void XDialog_AddTextField(XDialog* dialog, int x, int y, char* buffer)
{
    XDialogControl* c = NextControl(dialog);
    if (c == nullptr) return;
    c->x = x;
    c->y = y;
    // The field stretches to 20 pixels from the right edge of the dialog: at x = 110 in a width of
    // 480 it becomes 350 wide and shows 38 characters.
    c->width = dialog->width - x - 20;
    c->height = 30;
    c->kind = XDIALOG_FIELD;
    c->text = buffer;
    // Only the first field added takes the keyboard; later ones wait for a click. Its caret starts
    // behind the existing text, scrolled so that the end is visible: 60 characters with room for
    // 48 give a scroll of 12.
    if (dialog->focusedField != nullptr) return;
    dialog->focusedField = c;
    int length = buffer != nullptr ? int(std::strlen(buffer)) : 0;
    dialog->caretPos = length;
    c->highlighted = true;
    int visible = FieldVisible(c);
    c->scroll = length > visible ? length - visible : 0;
}

// y is the text baseline, unlike buttons and fields, whose y is their top edge. The width is
// measured over the whole text, before any line breaking.
void XDialog_AddLabel(XDialog* dialog, int x, int y, const char* text, bool centred)
{
    XDialogControl* c = NextControl(dialog);
    if (c == nullptr) return;
    c->x = x;
    c->y = y;
    c->text = const_cast<char*>(text);
    c->width = text != nullptr ? TextWidth(dialog, text, int(std::strlen(text))) : 0;
    c->height = Ascent(dialog);
    c->kind = XDIALOG_LABEL;
    c->centred = centred;
}

// ---------------------------------------------------------------------------------------------------
// The five dialogs
// ---------------------------------------------------------------------------------------------------

void XDialog_ShowMessage(XDialog* dialog, const char* title, const char* text, XDialogCallback callback, bool modal)
{
    if (dialog == nullptr || dialog->display == nullptr) return;
    XDialog_Reset(dialog, 480, 240);
    XDialog_AddLabel(dialog, 20, 40, text, false);
    XDialog_AddButton(dialog, dialog->width / 2, dialog->height - 30, "OK", 1);
    // Stored before Show, since a modal Show may already handle the closing button and report its
    // result before it returns.
    dialog->callback = callback;
    Show(dialog, title, modal);
}

void XDialog_ShowQuestion(XDialog* dialog, const char* title, const char* text, XDialogCallback callback, bool modal)
{
    if (dialog == nullptr || dialog->display == nullptr) return;
    XDialog_Reset(dialog, 480, 240);
    int w = dialog->width, h = dialog->height;
    XDialog_AddLabel(dialog, w / 2, 40, text, true);
    XDialog_AddButton(dialog, int(w * 0.25), h - 40, "YES", 1);
    XDialog_AddButton(dialog, int(w * 0.75), h - 40, "NO", 0);
    dialog->callback = callback;
    Show(dialog, title, modal);
}

// The field edits the caller's buffer directly, with no copy to fall back on: after "Cancel" the
// buffer still holds what was typed. It must outlive the dialog, which matters most when modal is
// false and this returns at once.
void XDialog_ShowInput(XDialog* dialog, const char* title, const char* prompt, char* buffer, XDialogCallback callback,
                       bool modal)
{
    if (dialog == nullptr || dialog->display == nullptr) return;
    XDialog_Reset(dialog, 480, 240);
    int w = dialog->width, h = dialog->height;
    XDialog_AddLabel(dialog, 20, int(h * 0.25), prompt, false);
    XDialog_AddTextField(dialog, 20, int(h * 0.35), buffer);
    XDialog_AddButton(dialog, int(w * 0.25), h - 40, "OK", 1);
    XDialog_AddButton(dialog, int(w * 0.75), h - 40, "Cancel", 0);
    dialog->callback = callback;
    Show(dialog, title, modal);
}

void XDialog_ShowLogin(XDialog* dialog, char* nameBuffer, char* passwordBuffer, XDialogCallback callback)
{
    if (dialog == nullptr || dialog->display == nullptr) return;
    XDialog_Reset(dialog, 480, 240);
    int w = dialog->width, h = dialog->height;
    XDialog_AddLabel(dialog, 20, 60, "Username", false);
    XDialog_AddLabel(dialog, 20, 100, "Password", false);
    XDialog_AddTextField(dialog, 110, 40, nameBuffer);
    XDialog_AddTextField(dialog, 110, 80, passwordBuffer);
    // The field added last is the password one; this must stay directly behind its
    // XDialog_AddTextField call. The flag changes only the painting, and the buffer receives the
    // plain characters.
    dialog->controls[dialog->controlCount - 1].password = true;
    XDialog_AddButton(dialog, int(w * 0.25), h - 40, "OK", 1);
    XDialog_AddButton(dialog, int(w * 0.75), h - 40, "Cancel", 0);
    dialog->callback = callback;
    Show(dialog, "Login", false);
}

void XDialog_ShowCodeError(XDialog* dialog, const char* text, XDialogCallback callback, bool canIgnore)
{
    if (dialog == nullptr || dialog->display == nullptr) return;
    XDialog_Reset(dialog, 800, 640);
    int h = dialog->height;
    XDialog_AddLabel(dialog, 20, 0, text, false);
    XDialog_AddButton(dialog, 80, h - 30, "Abort", 1);
    // Placed beside "Abort" rather than at a share of the width: centres 80 and 200 give boxes
    // from 30 to 130 and from 150 to 250.
    if (canIgnore) XDialog_AddButton(dialog, 200, h - 30, "Ignore", 0);
    dialog->callback = callback;
    Show(dialog, "Code Error...", true);
}

void XDialog_Hide(XDialog* dialog, int result)
{
    if (dialog == nullptr || dialog->display == nullptr) return;
    dialog->shown = false;
    XUnmapWindow(dialog->display, dialog->window);
    XFlush(dialog->display);
    // The callback comes last, after the window is unmapped and shown is cleared, so a callback
    // that opens another dialog in this record does not have it hidden again.
    if (dialog->callback != nullptr) dialog->callback(result);
}

// ---------------------------------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------------------------------

int XDialog_BreakLines(const char* text, int perLine, void (*line)(void* user, const char* start, int length),
                       void* user)
{
    int left = text != nullptr ? int(std::strlen(text)) : 0;
    const char* at = text;
    int lines = 0;
    if (perLine < 1) perLine = 1;
    // Every pass consumes at least one character, so the loop ends: a length of 0 arises only at a
    // line break, and that break is skipped below.
    while (left > 0) {
        int n = left < perLine ? left : perLine;
        int length = n;
        bool atBreak = false;
        for (int i = 0; i < n; ++i) {
            if (at[i] == '\r' || at[i] == '\n') {
                length = i;
                atBreak = true;
                break;
            }
        }
        // Only a full piece is broken at a separator, searched backwards, and the separator stays
        // on the line. With perLine 8, "hello world" gives "hello " and then "world". A piece
        // without a separator is cut at perLine.
        if (!atBreak && n == perLine) {
            for (int i = n - 1; i >= 0; --i) {
                if (at[i] == ' ' || at[i] == ',' || at[i] == '.') {
                    length = i + 1;
                    break;
                }
            }
        }
        line(user, at, length);
        ++lines;
        at += length;
        left -= length;
        // A whole run of break characters counts as one break, so "\r\n" does not produce an extra
        // line, and blank lines between paragraphs collapse.
        if (atBreak) {
            while (left > 0 && (*at == '\r' || *at == '\n')) ++at, --left;
        }
    }
    return lines;
}

// ---------------------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------------------

void XDialog_HandleButton(XDialog* dialog, int x, int y, bool pressed)
{
    XDialogControl* hit = nullptr;
    for (int i = 0; i < dialog->controlCount; ++i) {
        if (Inside(&dialog->controls[i], x, y)) {
            hit = &dialog->controls[i];
            break;
        }
    }
    if (hit == nullptr) return;
    if (pressed) {
        if (hit->kind == XDIALOG_BUTTON) {
            if (!hit->pressed) hit->dirty = true;
            hit->pressed = true;
        } else if (hit->kind == XDIALOG_FIELD && hit != dialog->focusedField) {
            XDialogControl* old = dialog->focusedField;
            if (old != nullptr) {
                // The old caret has to go while focusedField still names the old field, as
                // DrawCaret works out its place from it.
                DrawCaret(dialog, false);
                old->highlighted = false;
                old->dirty = true;
            }
            dialog->focusedField = hit;
            hit->highlighted = true;
            hit->dirty = true;
            dialog->caretPos = hit->text != nullptr ? int(std::strlen(hit->text)) : 0;
        }
        return;
    }
    if (hit->kind == XDIALOG_BUTTON && hit->pressed) {
        hit->pressed = false;
        hit->dirty = true;
        // Nothing may use hit after this call: the callback can build a new dialog in the same
        // control array.
        XDialog_Hide(dialog, hit->value);
    }
}

void XDialog_HandleMotion(XDialog* dialog, int x, int y)
{
    for (int i = 0; i < dialog->controlCount; ++i) {
        XDialogControl* c = &dialog->controls[i];
        if (c->kind != XDIALOG_BUTTON) continue;
        bool in = Inside(c, x, y);
        if (in != c->highlighted) c->dirty = true;
        c->highlighted = in;
        // Leaving a button disarms it, so dragging off and releasing cancels the click, and coming
        // back with the mouse button still held does not arm it again.
        if (!in && c->pressed) {
            c->pressed = false;
            c->dirty = true;
        }
    }
}

void XDialog_TypeKey(XDialog* dialog, unsigned long keysym, const char* bytes, int count)
{
    XDialogControl* f = dialog->focusedField;
    if (f == nullptr || f->text == nullptr) return;
    int length = int(std::strlen(f->text));
    // Accepts keypad keysyms and printable ASCII from space to tilde; what is stored is the bytes
    // the key produced, not the keysym.
    if ((keysym >= 0xFF80 && keysym <= 0xFFB9) || (keysym >= 0x20 && keysym <= 0x7E)) {
        // The comparison leaves room for the terminator within the 1023 byte limit: at length 1021
        // one more byte fits, at 1022 none does. Input that does not fit is dropped whole.
        if (count > 0 && length + count < XDIALOG_FIELD_LIMIT) {
            std::memcpy(f->text + length, bytes, size_t(count));
            f->text[length + count] = '\0';
            dialog->caretPos += count;
        }
    } else if (keysym == XK_BackSpace || keysym == XK_Delete) {
        if (length > 0) {
            f->text[length - 1] = '\0';
            --dialog->caretPos;
        }
    }
    // Every key, one that edits nothing too, scrolls the field to its caret and repaints it.
    int visible = FieldVisible(f);
    f->scroll = dialog->caretPos <= visible ? 0 : dialog->caretPos - visible;
    f->dirty = true;
}

void XDialog_HandleEvent(XDialog* dialog, XEvent* event)
{
    if (dialog == nullptr || dialog->display == nullptr || event == nullptr) return;
    switch (event->type) {
    case KeyPress: {
        char bytes[10];
        KeySym keysym = 0;
        int count = XLookupString(&event->xkey, bytes, sizeof bytes, &keysym, nullptr);
        if (dialog->focusedField != nullptr) XDialog_TypeKey(dialog, keysym, bytes, count);
        break;
    }
    case ButtonPress:
    case ButtonRelease:
        XDialog_HandleButton(dialog, event->xbutton.x, event->xbutton.y, event->type == ButtonPress);
        break;
    case MotionNotify:
        XDialog_HandleMotion(dialog, event->xmotion.x, event->xmotion.y);
        break;
    case FocusIn:
    case FocusOut:
        SetFocus(dialog, event->type == FocusIn);
        break;
    case Expose:
        // The server sends exposes in a series with a falling count; waiting for 0 repaints once,
        // after the last of them.
        if (event->xexpose.count == 0) Redraw(dialog, true);
        break;
    case MapNotify:
        // Done on MapNotify and not in Show, because X reports an error when the focus is set to a
        // window that is not yet viewable.
        XSetInputFocus(dialog->display, dialog->window, RevertToParent, CurrentTime);
        break;
    case ClientMessage:
        if (Atom(event->xclient.data.l[0]) == XInternAtom(dialog->display, "WM_DELETE_WINDOW", False)) {
            g_Console.Output("Dialog Window closed\n");
            // Closing by the window manager reports 0, the same result as "NO", "Cancel" or
            // "Ignore".
            XDialog_Hide(dialog, 0);
        }
        break;
    default:
        break;
    }
}

void XDialog_Tick(XDialog* dialog)
{
    if (dialog == nullptr || dialog->display == nullptr) return;
    bool before = dialog->caretVisible;
    bool visible = before;
    if (!dialog->hasFocus) {
        visible = false;
    } else if (dialog->focusedField != nullptr) {
        // A zeroed record starts with counter 0, so the first focused tick shows the caret at
        // once; after that it toggles each time 15 ticks have been counted down.
        if (--dialog->blinkCounter < 1) {
            dialog->blinkCounter = BLINK_TICKS;
            visible = !visible;
        }
    }
    if (visible != before) DrawCaret(dialog, visible);
    Redraw(dialog, false);
    XFlush(dialog->display);
}
