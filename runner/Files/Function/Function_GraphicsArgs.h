// Function_GraphicsArgs: the registrars of the graphics group's families (the families read their
// arguments with the plain readers of Code_Function).
#pragma once

#include "Files/Code/Code_Function.h"

// Each family of the graphics group registers its table(s); the group's registrar calls them in the
// group's fixed order.
void GraphicsFamily_AddDisplay();   // Function_Display.cpp: display, window, screen
void GraphicsFamily_AddShapes();    // Function_Shape.cpp
void GraphicsFamily_AddTextures();  // Function_Texture.cpp
void GraphicsFamily_AddTiles();     // Function_Tile.cpp
void GraphicsFamily_AddSurfaces();  // Function_Surface.cpp
void GraphicsFamily_AddSkeleton();  // Function_Skeleton.cpp
void GraphicsFamily_AddSwf();       // Function_Display.cpp: the swf anti-aliasing settings
