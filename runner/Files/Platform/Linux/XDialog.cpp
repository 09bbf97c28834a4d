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

// ---- Seam until the dialog kit is built.
void XDialog_HandleEvent(XDialog*, XEvent*) {}
void XDialog_Tick(XDialog*) {}
// ---- end of seam
