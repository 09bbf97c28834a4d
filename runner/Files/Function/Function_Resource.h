// Function_Resource: the resource builtin group: queries and run-time changes of sprites, backgrounds,
// fonts, scripts, paths, timelines, objects and rooms, by resource index.
#pragma once

// Registers the group's builtins, in their fixed order.
void InitResourceFunctions();
