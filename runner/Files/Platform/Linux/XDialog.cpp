// XDialog: the runner's own dialog kit, drawn into the hidden dialog window.
// The widgets and the modal loop arrive with the dialog kit; the record is bound to its window already.
#include "Files/Platform/Linux/XDialog.h"

void XDialog_Init(XDialog* dialog, Display* display, Window window, int width, int height)
{
    if (dialog == nullptr) return;
    dialog->display = display;
    dialog->window = window;
    dialog->width = width;
    dialog->height = height;
    dialog->shown = false;
}

// The widgets and the modal loop arrive with the dialog kit; until then no dialog is shown and the
// callback is not called, as without a dialog window.
void XDialog_ShowCodeError(XDialog* dialog, const char* text, TDialogCallback callback, bool abortable)
{
    (void)dialog, (void)text, (void)callback, (void)abortable;
}
